#pragma once
// The farm programs' about dialog: the product picture over the notices and a close
// button, on white. The caller runs it with exec().

#include <QDialog>

class kqWindowAbout : public QDialog {
    Q_OBJECT

public:
    // pictureFolder holds "SplashScreen.png" (the installation's sub folder); without
    // the picture the dialog shows its notices alone.
    kqWindowAbout(const QString& pictureFolder, QWidget* parent);
};
