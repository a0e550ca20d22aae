#pragma once
// A kqZP container file built from a plan (ContainerPlan): the tag, the pieces a target gives
// and a few extra bytes, as one or two gzip members or as a plain file, with the container's
// faults (a wrong tag, a wrong check value of the first or the last member, a wrong length,
// bytes missing at the end, a damaged block before any piece, a damaged header of the last
// member) as the plan's choices. So a target's records are reached by every input rather than
// by the few that get a gzip stream right, and each fault of the container, wherever in the
// file, is one mutation from a seed: among them damage that the container reader meets in a
// later read than the content before it (behind the 512 KiB it inflates at a time for small
// reads or the 1 MiB a buffer loads at a time, or in a later member), when a target's pieces
// reach that far.
//
// Each piece is compressed on its own and ends on a byte boundary, so a piece made once (a
// large template) serves every input, and what an input changes is compressed alone. What a
// reader may take of the file is said here on its own: the content, when the stream is whole.
//
// containerPlanFields: the fields of a container plan a target's custom mutation changes alone
// (fuzzInput.h, mutatePlans): the faults made one of them alone, or none (the most often), a
// choice of the file's shape flipped, the cut, the extra bytes, the split or the damage's place
// drawn anew.

#include "fuzzInput.h"
#include "kqDataError.h"
#include "kqStringQt.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>
#include <zlib.h>

#pragma pack(push, 1)
struct ContainerPlan {
    enum Choice : uint16_t {
        plain = 1,                 // the content as it is, not a gzip stream
        wrongTag = 2,              // the content starts with another tag
        wrongCheckValue = 4,       // the first member's CRC-32 is not its content's
        wrongLength = 8,           // the last member's length is not its content's
        twoMembers = 16,           // a second gzip member starts at the piece `split` picks
        nameField = 32,            // the gzip header carries a file name
        wrongLastCheckValue = 64,  // the last member's CRC-32 is not its content's
        damagedData = 128,         // a block of no valid type stands before the piece `damageAt` picks
        damagedLastHeader = 256,   // the last member's header sets a flag no gzip writer sets
    };

    uint16_t choices;
    uint8_t cut;        // bytes missing at the file's end
    uint16_t extra;     // content bytes after the pieces
    uint16_t split;     // with twoMembers: split % (pieces + 1) pieces in the first member
    uint16_t damageAt;  // with damagedData: the block stands before piece damageAt % (pieces + 1)

    bool has(Choice choice) const { return (choices & choice) != 0; }
};
#pragma pack(pop)
static_assert(sizeof(ContainerPlan) == 9);

constexpr PlanField containerPlanFields[] = {
    {offsetof(ContainerPlan, choices), sizeof(ContainerPlan::choices), PlanField::oneOf,
     ContainerPlan::wrongTag | ContainerPlan::wrongCheckValue | ContainerPlan::wrongLength |
         ContainerPlan::wrongLastCheckValue | ContainerPlan::damagedData | ContainerPlan::damagedLastHeader,
     3},
    {offsetof(ContainerPlan, choices), sizeof(ContainerPlan::choices), PlanField::flip,
     ContainerPlan::plain | ContainerPlan::twoMembers | ContainerPlan::nameField},
    {offsetof(ContainerPlan, cut), sizeof(ContainerPlan::cut)},
    {offsetof(ContainerPlan, extra), 1},
    {offsetof(ContainerPlan, split), sizeof(ContainerPlan::split)},
    {offsetof(ContainerPlan, damageAt), sizeof(ContainerPlan::damageAt)},
};

// Bytes of the content with their raw deflate blocks, none of them the last block of its
// stream, ending on a byte boundary.
struct ContainerPiece {
    QByteArray bytes;
    QByteArray blocks;
    uLong crc = crc32(0, nullptr, 0);

    // Deflated (for a large template made once).
    static ContainerPiece deflated(QByteArray bytes) {
        ContainerPiece piece = withCrc(std::move(bytes));
        z_stream stream{};
        deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        piece.blocks.resize(qsizetype(deflateBound(&stream, uLong(piece.bytes.size())) + 64));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.bytes.constData()));
        stream.avail_in = uInt(piece.bytes.size());
        stream.next_out = reinterpret_cast<Bytef*>(piece.blocks.data());
        stream.avail_out = uInt(piece.blocks.size());
        deflate(&stream, Z_FULL_FLUSH);
        piece.blocks.resize(piece.blocks.size() - qsizetype(stream.avail_out));
        deflateEnd(&stream);
        return piece;
    }

    // In stored blocks (cheap for what an input changes).
    static ContainerPiece stored(QByteArray bytes) {
        ContainerPiece piece = withCrc(std::move(bytes));
        for (qsizetype at = 0; at < piece.bytes.size();) {
            const auto length = uint16_t(std::min<qsizetype>(piece.bytes.size() - at, 0xFFFF));
            const uint16_t check = uint16_t(~length);
            piece.blocks.append('\0');
            piece.blocks.append(reinterpret_cast<const char*>(&length), 2);
            piece.blocks.append(reinterpret_cast<const char*>(&check), 2);
            piece.blocks.append(piece.bytes.constData() + at, length);
            at += length;
        }
        return piece;
    }

private:
    static ContainerPiece withCrc(QByteArray bytes) {
        ContainerPiece piece;
        piece.bytes = std::move(bytes);
        piece.crc = crc32_z(piece.crc, reinterpret_cast<const Bytef*>(piece.bytes.constData()), size_t(piece.bytes.size()));
        return piece;
    }
};

class ContainerFile {
public:
    static constexpr char tag[] = "kqZP";

    explicit ContainerFile(const ContainerPlan& plan)
        : plan(plan), tagPiece(ContainerPiece::stored(plan.has(ContainerPlan::wrongTag) ? "kqZp" : tag)) {}

    // The pieces are kept by address: they must outlive the file's parts().
    void add(const ContainerPiece& piece) { pieces.push_back(&piece); }

    // The file as the plan makes it, in parts that hold while this does: a plain file's are the
    // pieces' own bytes, so that a large one is never copied whole. What is cut from a gzip
    // file leaves the last member's header, so that no member is left whole by a cut.
    std::vector<std::span<const char>> parts() {
        extraPiece = ContainerPiece::stored(extraBytes());
        std::vector<const ContainerPiece*> all{&tagPiece};
        all.insert(all.end(), pieces.begin(), pieces.end());
        all.push_back(&extraPiece);

        std::vector<std::span<const char>> parts;
        if (plan.has(ContainerPlan::plain)) {
            for (const ContainerPiece* piece : all) parts.emplace_back(piece->bytes.constData(), size_t(piece->bytes.size()));
            for (size_t cut = plan.cut; cut > 0 && !parts.empty(); parts.pop_back()) {
                const size_t kept = parts.back().size() - std::min(cut, parts.back().size());
                cut -= parts.back().size() - kept;
                if (kept > 0) {
                    parts.back() = parts.back().first(kept);
                    break;
                }
            }
            return parts;
        }
        const size_t split = plan.has(ContainerPlan::twoMembers) ? plan.split % (all.size() + 1) : all.size();
        const bool oneMember = split == all.size();
        const size_t damageAt = plan.has(ContainerPlan::damagedData) ? plan.damageAt % (all.size() + 1) : noDamage;
        MemberFaults first{plan.has(ContainerPlan::wrongCheckValue), false, false,
                           damageAt < split || (oneMember && damageAt == split) ? damageAt : noDamage};
        const MemberFaults last{plan.has(ContainerPlan::wrongLastCheckValue), plan.has(ContainerPlan::wrongLength),
                                plan.has(ContainerPlan::damagedLastHeader),
                                damageAt >= split && damageAt != noDamage ? damageAt - split : noDamage};
        if (oneMember) {
            first.wrongCrc = first.wrongCrc || last.wrongCrc;
            first.wrongLength = last.wrongLength;
            first.damagedHeader = last.damagedHeader;
        }
        members[0] = member({all.data(), split}, first);
        members[1] = oneMember ? QByteArray() : member({all.data() + split, all.size() - split}, last);
        QByteArray& cutOne = members[oneMember ? 0 : 1];
        cutOne.chop(std::min<qsizetype>(plan.cut, cutOne.size() - headerSize));
        for (const QByteArray& bytes : members) parts.emplace_back(bytes.constData(), size_t(bytes.size()));
        return parts;
    }

    // Whether a reader gets the content to its end without a fault of the stream: a plain
    // file always (what is cut is missing from the content), a gzip stream only whole.
    bool streamWhole() const {
        return plan.has(ContainerPlan::plain) ||
               (plan.cut == 0 && !plan.has(ContainerPlan::wrongCheckValue) &&
                !plan.has(ContainerPlan::wrongLastCheckValue) && !plan.has(ContainerPlan::wrongLength) &&
                !plan.has(ContainerPlan::damagedData) && !plan.has(ContainerPlan::damagedLastHeader));
    }

    // Whether a refusal's reason names a fault of the stream the plan made (zlib meets one of
    // them first): a wrong check value or damaged data as any damaged stream, a wrong length in
    // the words `lengthFault` gives it, a reserved header flag in words of its own, a cut as a
    // stream cut short. A plain file has none.
    bool namesStreamFault(const QString& reason, kqStreamFault lengthFault) const {
        const auto says = [&](int code, kqStreamFault fault) {
            return reason == dataErrorText(code, fault).toQString();
        };
        if (plan.has(ContainerPlan::plain)) return false;
        return ((plan.has(ContainerPlan::wrongCheckValue) || plan.has(ContainerPlan::wrongLastCheckValue) ||
                 plan.has(ContainerPlan::damagedData)) &&
                says(Z_DATA_ERROR, kqStreamFault::none)) ||
               (plan.has(ContainerPlan::wrongLength) && says(Z_DATA_ERROR, lengthFault)) ||
               (plan.has(ContainerPlan::damagedLastHeader) && says(Z_DATA_ERROR, kqStreamFault::reservedHeaderFlag)) ||
               (plan.cut > 0 && says(Z_BUF_ERROR, kqStreamFault::none));
    }

    // The content a reader of a whole stream gets: the tag, the pieces, the extra bytes, less
    // what is cut from a plain file.
    qsizetype contentSize() const {
        qsizetype size = tagPiece.bytes.size() + plan.extra;
        for (const ContainerPiece* piece : pieces) size += piece->bytes.size();
        return plan.has(ContainerPlan::plain) ? std::max<qsizetype>(0, size - plan.cut) : size;
    }
    bool tagRight() const { return !plan.has(ContainerPlan::wrongTag); }

    // The whole content, for a small container.
    QByteArray content() const {
        QByteArray content = tagPiece.bytes;
        for (const ContainerPiece* piece : pieces) content += piece->bytes;
        content += extraBytes();
        content.truncate(contentSize());
        return content;
    }

private:
    static constexpr qsizetype headerSize = 10;
    static constexpr size_t noDamage = SIZE_MAX;
    // A block header of the reserved type 3, which inflate refuses ("invalid block type").
    static constexpr char invalidBlock = 0x06;
    static constexpr char reservedFlag = 0x20;

    // What a member gets wrong: its trailer's check value or length, a reserved flag in its
    // header, a block of no valid type before its piece damageBefore (its piece count: before
    // its last block; noDamage: none).
    struct MemberFaults {
        bool wrongCrc = false;
        bool wrongLength = false;
        bool damagedHeader = false;
        size_t damageBefore = noDamage;
    };

    QByteArray member(std::span<const ContainerPiece* const> pieces, const MemberFaults& faults) const {
        QByteArray bytes("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", headerSize);
        if (plan.has(ContainerPlan::nameField)) {
            bytes[3] = 0x08;
            bytes.append("day.kqz", 8);
        }
        if (faults.damagedHeader) bytes[3] = char(bytes[3] | reservedFlag);
        qsizetype blocks = 0;
        for (const ContainerPiece* piece : pieces) blocks += piece->blocks.size();
        bytes.reserve(bytes.size() + blocks + 11);
        uLong crc = crc32(0, nullptr, 0);
        uint32_t length = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i == faults.damageBefore) bytes.append(invalidBlock);
            bytes += pieces[i]->blocks;
            crc = crc32_combine(crc, pieces[i]->crc, z_off_t(pieces[i]->bytes.size()));
            length += uint32_t(pieces[i]->bytes.size());
        }
        if (faults.damageBefore == pieces.size()) bytes.append(invalidBlock);
        bytes.append("\x03\x00", 2);  // the last block: empty
        const uint32_t trailer[2] = {uint32_t(crc) ^ (faults.wrongCrc ? 1 : 0), length ^ (faults.wrongLength ? 1 : 0)};
        bytes.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
        return bytes;
    }

    QByteArray extraBytes() const {
        QByteArray bytes(plan.extra, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(0x41 + i % 53);
        return bytes;
    }

    ContainerPlan plan;
    ContainerPiece tagPiece;
    ContainerPiece extraPiece;
    std::vector<const ContainerPiece*> pieces;
    QByteArray members[2];
};
