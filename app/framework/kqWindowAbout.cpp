/*
 * Builds the about dialog in its constructor: one column holding the splash picture, a fixed list
 * of text notices each with its own font, and a close button, all under a white style sheet. The
 * width is fixed at 470, and the height is then fixed to what the layout asks for.
 */
#include "kqWindowAbout.h"

#include "kqInstallLayout.h"
#include "kqPath.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont arial(int points, QFont::Weight weight) { return QFont(QStringLiteral("Arial"), points, weight); }

// Each notice wraps and is centred horizontally, so long lines fit the fixed width.
QLabel* notice(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace

kqWindowAbout::kqWindowAbout(const QString& pictureFolder, QWidget* parent) : QDialog(parent) {
    auto* column = new QVBoxLayout(this);
    setStyleSheet(QStringLiteral("background-color: white; color: rgb(100,110,120);"));

    auto* pictureLabel = new QLabel(this);
    // If the file is missing, the pixmap is null and the label shows nothing, so the notices
    // appear alone.
    pictureLabel->setPixmap(QPixmap(kqNativePath(pictureFolder + QLatin1String(kqInstall::splashScreenName))));
    pictureLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(pictureLabel, 0, Qt::AlignBottom);

    const QFont bold = arial(8, QFont::Bold);
    const QFont normal = arial(8, QFont::Normal);
    QFont small = arial(6, QFont::Normal);
    small.setStyleStrategy(QFont::PreferAntialias);

    // The fonts are held by reference to the locals above, which outlive both the array and the
    // loop that reads it.
    const struct {
        const char* text;
        const QFont& font;
    } notices[] = {
        {"kq render farm companions\n"
         "All rights reserved by their authors.\n"
         "Use and distribution under the farm's licence terms.",
         bold},
        {"Development: the kq team\n"
         "Farm framework, configuration and style\n"
         "FTP upload tester, plug-ins and tools",
         normal},
        {"Supported by the farm's administrators\n"
         "and the pipeline developers who use it every day.",
         normal},
        {"Thanks to\n"
         "the Qt Project, the zlib authors and the curl project\n"
         "for the libraries this program is built on.",
         normal},
        {"All product names and trademarks are the property of their owners.\n"
         "Their use here names compatible formats and programs only\n"
         "and implies no endorsement.",
         small},
        {"_", bold},
    };
    // The texts are read as UTF-8, and each label is parented to the dialog, which deletes it.
    for (const auto& entry : notices) column->addWidget(notice(QString::fromUtf8(entry.text), entry.font, this));

    auto* closeButton = new QPushButton(QStringLiteral("close"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    column->addWidget(closeButton, 0, Qt::AlignHCenter);

    column->setContentsMargins(10, 10, 10, 10);
    setWindowTitle(QStringLiteral("About"));
    setFixedWidth(470);
    // The height is taken after every widget is in the layout, so the fixed height covers all of
    // them.
    setFixedHeight(sizeHint().height());
}
