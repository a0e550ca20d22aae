#!/usr/bin/env python3
"""Client-group files for the tests, written and read by rules of their own (no shared
code with the INI store): percent escapes in names, backslash escapes and quotes in
values, CR LF lines.

    client_groups.py write <file>   writes the sample file
    client_groups.py read <file>    prints the file's sections and keys as JSON
"""
import json
import re
import sys

SAMPLE = [
    ("Modified", [("save00", "Jan 01. 00:00.00  an older program"), ("version", "805")]),
    ("Render", [("Members", "pc1; PC2 ;  pc3")]),
    ("Comp", [("Assigned", "0101")]),
    ("Gr\u00fcn", [("Members", "caf\u00e9, pc4")]),
    ("\u6e32\u67d3", [("Members", "pc5")]),
    ("hasPresetOwn", [("Members", "pc9"), ("Extra", "kept as it is"), ("sub\\inner", "deep")]),
    ("MyConfigPresets", [("Members", "pc7")]),
    ("Notes", [("text", "no group here")]),
]


def escape_name(name):
    out = []
    for ch in name:
        code = ord(ch)
        if ch.isascii() and (ch.isalnum() or ch in "-._"):
            out.append(ch)
        elif code < 256:
            out.append("%%%02X" % code)
        else:
            out.append("%%U%04X" % code)
    return "".join(out)


def escape_value(value):
    out = []
    for ch in value:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif 32 <= code <= 126:
            out.append(ch)
        else:
            out.append("\\x%x" % code)
    text = "".join(out)
    if any(c in value for c in ",;=") or value[:1] == " " or value[-1:] == " ":
        text = '"' + text + '"'
    return text


def write(path):
    lines = []
    for section, keys in SAMPLE:
        lines += ["", "[" + escape_name(section) + "]"]
        for key, value in keys:
            # A backslash in the key separates subgroups and stays as it is.
            lines.append("\\".join(escape_name(part) for part in key.split("\\")) + "=" + escape_value(value))
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("latin-1"))


def unescape_name(text):
    def one(match):
        return chr(int(match.group(1) or match.group(2), 16))
    return re.sub(r"%U([0-9A-Fa-f]{4})|%([0-9A-Fa-f]{2})", one, text.replace("\\", "/"))


def unescape_value(text):
    out, i = [], 0
    simple = {"a": "\a", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t", "v": "\v", "0": "\0"}
    while i < len(text):
        ch = text[i]
        i += 1
        if ch != "\\":
            out.append(ch)
            continue
        nxt = text[i] if i < len(text) else ""
        i += 1
        if nxt == "x":
            digits = re.match(r"[0-9A-Fa-f]{0,4}", text[i:]).group(0)
            i += len(digits)
            out.append(chr(int(digits, 16) if digits else 0))
        else:
            out.append(simple.get(nxt, nxt))
    value = "".join(out)
    if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
        value = value[1:-1]
    return value


def read(path):
    sections = {}
    current = sections.setdefault("", {})
    with open(path, "rb") as f:
        for raw in f.read().decode("latin-1").split("\n"):
            line = raw.strip()
            if not line or line[0] in "#;":
                continue
            if line[0] == "[" and line[-1] == "]":
                current = sections.setdefault(unescape_name(line[1:-1]), {})
                continue
            key, sep, value = line.partition("=")
            if sep and key:
                current[unescape_name(key.strip())] = unescape_value(value.strip())
    if not sections[""]:
        del sections[""]
    print(json.dumps(sections, ensure_ascii=True, sort_keys=True))


if __name__ == "__main__":
    {"write": write, "read": read}[sys.argv[1]](sys.argv[2])
