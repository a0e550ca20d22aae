#pragma once
// kqtestFtp: the FTP upload tester's main window. It holds the FTP worker, starts a
// mirror run on "Start Test" (by default an emulation that neither copies nor deletes),
// shows which steps have been reached, lists what is to be copied and deleted when the
// deletions start, and shows the log in two panes: the normal one and the verbose one
// (the step lines and every protocol detail).

#include "kqServerFtpThread.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class __KQ;

namespace Ui {
class kqtestFtpClass;
}

class kqtestFtp : public QMainWindow {
    Q_OBJECT

public:
    // The application object gives the configuration, the folders and the log files.
    explicit kqtestFtp(__KQ& application);
    ~kqtestFtp() override;

public slots:
    // Connected by name to the form's signals.
    void on_actionAbout_2_triggered();
    void on_buttonClose_clicked();
    void on_buttonAbort_clicked();
    void on_buttonStartTest_clicked();

    // A log line for the panes (the worker's lines and, while the window exists, the
    // application object's).
    void slotLogUI(int kqLog_level, int error_ID, QString error_msg);
    void ftpExecutionDone();
    // Keeps how the run ended, for the status labels at its end.
    void ftpExecutionResult(_kqFtpRunResult result);
    void ftpExecutionStepStarting(int status);
    // Keeps the lists for the copy and delete panes, which step 5 shows.
    void ftpExecutionListsReady(_kqFtpEntries toCopy, _kqFtpEntries toDelete);
    // Makes the labels up to the step bold (up to the next one when `before`), every one
    // with its own text and colour; at the start of step 5 with logFiles, fills the copy
    // and delete panes.
    void setStatusLabels(bool before, int status, bool logFiles);
    void setStatusLabels(bool before, int status);

private:
    static constexpr int stepCount = 9;

    std::array<QLabel*, stepCount> statusLabels() const;
    // The buttons' designed minimum sizes grow to what their texts need at the window's
    // font: a minimum in the form would otherwise let the layout squeeze them below it.
    void fitButtons();
    // The status box takes the width of its widest step label in bold (the designed width
    // at least), so that no label is cut with the fonts and the font size of this machine.
    void fitStatusBox();
    // A run that failed, was aborted or had failures says so on the label of the step it
    // ended at (of "Done" when it completed): in the style's error colour, bold, with what
    // its summary counts as failed.
    void markRunResult(const _kqFtpRunResult& result);
    void placeOnScreen();
    // The mirror reports its steps at kqLogFtpStep and its details at kqLogFtpDetail.
    void enableMirrorLogLevels();
    void startTest();
    void appendToLogPane(int level, int flags, const QString& text);
    void logException(const QString& text);

    std::unique_ptr<Ui::kqtestFtpClass> ui;
    __KQ& app;
    _kqServerFtpThread worker;
    _kqFtpEntries toCopy, toDelete;  // the last run's, as the worker sent them
    std::optional<_kqFtpRunResult> runResult;  // the last run's, until its end is shown
    std::array<QString, stepCount> stepTexts;   // the labels' texts as the form gives them
    int designedStatusWidth = 0;                // the status box's width in the form
};
