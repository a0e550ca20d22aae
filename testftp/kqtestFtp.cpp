// The upload tester's main window at work: it starts the FTP worker, turns "Start Test"
// (with the mirror's settings from the global configuration), "Abort" and "Close" into
// the worker's runs, marks the steps the run has reached and how it ended, lists the files
// to copy and to delete, and keeps the two log panes. What the window holds is described
// in kqtestFtp.h.

#include "kqtestFtp.h"

#include "kqApplication.h"
#include "kqCrashFilter.h"
#include "kqFtpConfigSettings.h"
#include "kqFtpSync.h"
#include "kqGlobalConfig.h"
#include "kqStringQt.h"
#include "kqStyle.h"
#include "kqText.h"
#include "kqWindowAbout.h"
#include "ui_kqtestFtp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QScreen>
#include <QScrollBar>

#include <exception>
#include <utility>

namespace {

// A pane line: the entry's index right-aligned in four characters, its folder and name
// (format characters shown escaped, as in the log lines: "in\xaddex.htm"), and "<d>" for
// a folder, "<l>" for a server's link.
QString entryLine(int index, const _FtpFileEntry& entry) {
    const QString line = QStringLiteral("%1: %2/%3").arg(QStringLiteral("%1").arg(index, 4), entry.folder.toQString(),
                                                         entry.name.toQString());
    const char* kind = entry.isDir == kqFtpFolder ? " <d>" : entry.isDir == kqFtpLink ? " <l>" : "";
    return kqShownText(line + QLatin1String(kind));
}

void showEntries(QPlainTextEdit* pane, const _kqFtpEntries& entries) {
    QStringList lines;
    lines.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) lines << entryLine(i, entries[i]);
    pane->clear();
    // One append for the whole list: a pane takes 200,000 lines at once far faster than
    // line by line.
    if (!lines.isEmpty()) pane->appendPlainText(lines.join(u'\n'));
}

// What a run's end adds to the label it marks: " (26 failed)", " (aborted, 3 failed)",
// " (failed)"; nothing for a run that completed without failures.
QString resultMark(const _kqFtpRunResult& result) {
    QStringList what;
    if (result.aborted) what << QStringLiteral("aborted");
    if (result.failed > 0) what << QStringLiteral("%1 failed").arg(result.failed);
    if (what.isEmpty() && result.endedAtStep >= 0) what << QStringLiteral("failed");
    return what.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(what.join(QLatin1String(", ")));
}

// What an exception in a handler is reported as: its description, then where it hit.
QString exceptionText(const std::exception_ptr& caught, const char* place) {
    QString description = QStringLiteral("Unknown exception ");
    try {
        std::rethrow_exception(caught);
    } catch (const std::exception& error) {
        description = QString::fromLocal8Bit(error.what()) + u' ';
    } catch (...) {
    }
    return description.left(250) + QLatin1String("Exception at ") + QLatin1String(place);
}

}  // namespace

kqtestFtp::kqtestFtp(__KQ& application)
    : QMainWindow(nullptr),
      ui(std::make_unique<Ui::kqtestFtpClass>()),
      app(application),
      worker(nullptr) {
    ui->setupUi(this);
    kqStyle::applyWidgetFont(this);
    const auto labels = statusLabels();
    for (int i = 0; i < stepCount; ++i) stepTexts[i] = labels[i]->text();
    designedStatusWidth = ui->groupBox_2->minimumWidth();
    fitButtons();
    fitStatusBox();
    placeOnScreen();
    enableMirrorLogLevels();

    // The worker's lines reach the log files directly and the panes through this
    // window. Through the application object's log call they would also come back on
    // its UI signal, which main hands to this window: every line twice.
    connect(&worker, &_kqThreadBase::signalLog, &app, &__KQlog::slotLogFile);
    connect(&worker, &_kqThreadBase::signalLog, this, &kqtestFtp::slotLogUI);
    connect(&worker, &_kqServerFtpThread::executionDone, this, &kqtestFtp::ftpExecutionDone);
    connect(&worker, &_kqServerFtpThread::executionResult, this, &kqtestFtp::ftpExecutionResult);
    connect(&worker, &_kqServerFtpThread::executionStepStarting, this, &kqtestFtp::ftpExecutionStepStarting);
    connect(&worker, &_kqServerFtpThread::executionListsReady, this, &kqtestFtp::ftpExecutionListsReady);
    worker.start(QThread::InheritPriority);
    // The mirror comes first thing on the worker's thread; a window shown before it
    // exists would take a first "Start Test" without starting anything.
    const QDeadlineTimer deadline(2000);
    while (!worker.ftpSync() && !deadline.hasExpired()) QThread::msleep(1);
}

kqtestFtp::~kqtestFtp() {
    worker.requestStop();
    worker.stopAndWait();
    // A run aborted by the close sent its last lines (the summary, "Aborted") and its end
    // after the event loop had stopped: they reach the logs and the window now.
    QCoreApplication::sendPostedEvents(&worker, QEvent::MetaCall);
}

std::array<QLabel*, kqtestFtp::stepCount> kqtestFtp::statusLabels() const {
    return {ui->labelStatus_1, ui->labelStatus_2, ui->labelStatus_3, ui->labelStatus_4, ui->labelStatus_5,
            ui->labelStatus_6, ui->labelStatus_7, ui->labelStatus_8, ui->labelStatus_9};
}

void kqtestFtp::fitButtons() {
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (!button->minimumSize().isNull()) button->setMinimumSize(button->minimumSize().expandedTo(button->sizeHint()));
}

void kqtestFtp::fitStatusBox() {
    // Measured with every label bold, as they all are at the end of a run; each label
    // gets its own weight back afterwards.
    const auto labels = statusLabels();
    std::array<QFont, stepCount> fonts;
    for (int i = 0; i < stepCount; ++i) {
        fonts[i] = labels[i]->font();
        QFont bold = fonts[i];
        bold.setWeight(QFont::Bold);
        labels[i]->setFont(bold);
    }
    ui->groupBox_2->layout()->invalidate();
    const int needed = ui->groupBox_2->minimumSizeHint().width();
    for (int i = 0; i < stepCount; ++i) labels[i]->setFont(fonts[i]);
    ui->groupBox_2->setFixedWidth(qMax(designedStatusWidth, needed));
}

void kqtestFtp::placeOnScreen() {
    const QScreen* shownOn = window()->screen();
    if (!shownOn) shownOn = QGuiApplication::screenAt(QCursor::pos());
    if (!shownOn) return;
    const QRect available = shownOn->availableGeometry();
    if (frameGeometry().height() > available.height() - 50) resize(frameGeometry().width(), available.height() - 50);
    const QRect frame = frameGeometry();
    move((available.width() - frame.width()) / 2, (available.height() - frame.height() - 40) / 2);
}

void kqtestFtp::enableMirrorLogLevels() {
    for (const int level : {kqLogFtpStep, kqLogFtpDetail}) {
        app.globalConfig->logLevelFile[level] = true;
        app.globalConfig->logLevelUI[level] = true;
    }
}

void kqtestFtp::on_buttonStartTest_clicked() {
    ui->buttonStartTest->setEnabled(false);
    try {
        const kqCrashScope scope("ftpExecute");
        startTest();
    } catch (...) {
        logException(exceptionText(std::current_exception(), "ftpExecute"));
        // No run may have been asked for, so no "done" may come to enable it.
        ui->buttonStartTest->setEnabled(true);
    }
}

void kqtestFtp::startTest() {
    _kqFTPSync* mirror = worker.ftpSync();
    if (!mirror) {
        // The worker has not made its mirror yet: no run can be asked for, and no
        // "done" would come to enable the button again.
        ui->buttonStartTest->setEnabled(true);
        return;
    }
    // Until a step of a run has completed, the configuration is read again first, so
    // that a corrected file is taken without a restart.
    if (mirror->currentStep() < 0) {
        setStatusLabels(true, mirror->currentStep(), false);
        QCoreApplication::processEvents();
        if (!app.loadGlobalConfig()) {
            ui->buttonStartTest->setEnabled(true);
            return;
        }
        // The file's log levels have replaced ours.
        enableMirrorLogLevels();
    }
    setStatusLabels(true, mirror->currentStep(), false);
    // The panes show this run's lists once it reaches step 5: a run that ends before
    // then leaves them empty, not showing the last run's.
    ui->logEdit_copy->clear();
    ui->logEdit_delete->clear();
    mirror->verbose = true;
    QCoreApplication::processEvents();
    // The settings are read here, on the window's thread, and go with the request.
    worker.executeFtp(kqFtpSettingsFromConfig(*app.globalConfig, app.paths.jobData.toQString()), true, false,
                      ui->checkDontDelete->isChecked(), ui->checkDontCopy->isChecked(), true);
}

void kqtestFtp::on_buttonAbort_clicked() {
    if (_kqFTPSync* mirror = worker.ftpSync()) mirror->requestAbort();
}

void kqtestFtp::on_buttonClose_clicked() {
    worker.requestStop();
    close();
}

void kqtestFtp::on_actionAbout_2_triggered() {
    kqWindowAbout about(app.paths.sub.toQString(), this);
    about.exec();
}

void kqtestFtp::ftpExecutionDone() {
    const _kqFTPSync* mirror = worker.ftpSync();
    setStatusLabels(false, mirror ? mirror->currentStep() : -1, false);
    if (runResult) markRunResult(*std::exchange(runResult, std::nullopt));
    ui->buttonStartTest->setEnabled(true);
    // The run's lines have all arrived (they come before its end): none waits in memory.
    app.flushLogs();
}

void kqtestFtp::ftpExecutionResult(_kqFtpRunResult result) { runResult = result; }

void kqtestFtp::ftpExecutionStepStarting(int status) {
    setStatusLabels(false, status, true);
    // The lines of the step before are in the logs' memory now.
    app.flushLogs();
}

void kqtestFtp::markRunResult(const _kqFtpRunResult& result) {
    const QString mark = resultMark(result);
    if (mark.isEmpty()) return;
    QLabel* label = statusLabels()[result.endedAtStep >= 0 ? qMin(result.endedAtStep, stepCount - 1) : stepCount - 1];
    label->setText(label->text() + mark);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kqStyle::errorColorFor(label));
    label->setPalette(palette);
    fitStatusBox();
}

void kqtestFtp::ftpExecutionListsReady(_kqFtpEntries copy, _kqFtpEntries remove) {
    toCopy = std::move(copy);
    toDelete = std::move(remove);
}

void kqtestFtp::setStatusLabels(bool before, int status) { setStatusLabels(before, status, false); }

void kqtestFtp::setStatusLabels(bool before, int status, bool logFiles) {
    if (before) status += 1;
    const auto labels = statusLabels();
    QFont font = labels[0]->font();
    bool marked = false;
    for (int i = 0; i < stepCount; ++i) {
        font.setWeight(status >= i ? QFont::Bold : QFont::Normal);
        labels[i]->setFont(font);
        // The marks of the last run's end go.
        marked |= labels[i]->text() != stepTexts[i];
        labels[i]->setText(stepTexts[i]);
        labels[i]->setPalette(QPalette());
    }
    if (marked) fitStatusBox();
    if (status != 5 || !logFiles) return;
    // The worker's copies of the lists come just before the step starts.
    showEntries(ui->logEdit_copy, std::exchange(toCopy, {}));
    showEntries(ui->logEdit_delete, std::exchange(toDelete, {}));
}

void kqtestFtp::slotLogUI(int kqLog_level, int error_ID, QString error_msg) {
    if (kqLog_level < 0 || kqLog_level >= kqLogLevelCount) return;
    if (!app.globalConfig->logLevelFile[kqLog_level]) return;
    appendToLogPane(kqLog_level, error_ID, error_msg);
}

void kqtestFtp::appendToLogPane(int level, int flags, const QString& text) {
    QPlainTextEdit* pane = level == kqLogFtpDetail ? ui->editLogVerbose : ui->editLog;
    pane->appendPlainText(app.formatLogLine(level, flags, text));
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
}

void kqtestFtp::logException(const QString& text) {
    if (app.globalConfig->logLevelUI[kqLogError]) appendToLogPane(kqLogError, kqlfNone, text);
    if (app.globalConfig->logLevelFile[kqLogError]) app.logToFiles(kqLogError, kqlfNone, text);
}
