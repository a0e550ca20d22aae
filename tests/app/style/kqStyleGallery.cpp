// kqStyleGallery <default|dark|viola|easter> <file.png>: shows every control the
// application style draws, in one mode, and saves the window as a PNG picture.

#include "kqStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

namespace {

// A small round icon in one colour.
QIcon dotIcon(const QColor& colour, int size) {
    // The pixmap starts transparent so only the circle shows, and the ellipse is inset by one
    // pixel on each side so its antialiased edge is not clipped: for size 16 it spans 14 × 14 from
    // (1, 1).
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, size - 2, size - 2);
    return QIcon(pixmap);
}

// Sets the dynamic property _SEARCH_COLOR_ to true. Only the check box, group box and framed label
// named Found get it here, so the picture shows those three drawn with the property set.
void markForSearch(QWidget* widget) { widget->setProperty("_SEARCH_COLOR_", true); }

// Push and tool buttons in distinct states: default and bold, disabled, flat, taller with an icon,
// auto-raised, and checked. The layout is set on the row and addWidget reparents each button to
// it, so the caller takes ownership of the row alone.
QWidget* buttonsRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* start = new QPushButton("Start Test");
    start->setDefault(true);
    // The bold font survives because main skips bold widgets when it applies the style's widget
    // font.
    QFont bold = start->font();
    bold.setBold(true);
    start->setFont(bold);
    auto* abort = new QPushButton("Abort");
    abort->setEnabled(false);
    auto* flat = new QPushButton("Flat");
    flat->setFlat(true);
    auto* tall = new QPushButton(dotIcon(QColor(40, 160, 60), 16), "Icon");
    tall->setMinimumHeight(32);
    auto* tool = new QToolButton;
    tool->setIcon(dotIcon(QColor(200, 120, 20), 16));
    tool->setAutoRaise(true);
    auto* checkedTool = new QToolButton;
    checkedTool->setText("On");
    checkedTool->setCheckable(true);
    checkedTool->setChecked(true);
    // The list is typed as QWidget* because the buttons are of different classes, which a plain
    // braced list could not deduce to one element type.
    for (QWidget* w : std::initializer_list<QWidget*>{start, abort, flat, tall, tool, checkedTool})
        layout->addWidget(w);
    // The stretch keeps the buttons at their size hints on the left instead of spreading them
    // across the width.
    layout->addStretch();
    return row;
}

// Check boxes and radio buttons in each state the style draws: checked, unchecked, partly checked,
// disabled, search-marked and with an icon.
QWidget* checksRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* checked = new QCheckBox("Do not copy");
    checked->setChecked(true);
    auto* unchecked = new QCheckBox("Unchecked");
    auto* partial = new QCheckBox("Partial");
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    auto* disabled = new QCheckBox("Disabled");
    disabled->setChecked(true);
    disabled->setEnabled(false);
    auto* found = new QCheckBox("Found");
    markForSearch(found);
    auto* withIcon = new QCheckBox("Icon");
    withIcon->setIcon(dotIcon(QColor(60, 90, 200), 14));
    auto* radioOn = new QRadioButton("Radio on");
    radioOn->setChecked(true);
    auto* radioOff = new QRadioButton("Radio off");
    // Radio buttons sharing a parent are auto-exclusive by default; turning that off for the other
    // two keeps checking one from unchecking another, so each keeps the state set here.
    radioOff->setAutoExclusive(false);
    auto* radioDisabled = new QRadioButton("Disabled");
    radioDisabled->setAutoExclusive(false);
    radioDisabled->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{checked, unchecked, partial, disabled, found, withIcon, radioOn,
                                                      radioOff, radioDisabled})
        layout->addWidget(w);
    layout->addStretch();
    return row;
}

// Line edits, spin boxes with each of the three button-symbol kinds, and a plain and an editable
// combo box. No stretch is added, so the layout widens these fields to fill the row.
QWidget* editsRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* edit = new QLineEdit("ftp.example.org");
    auto* disabledEdit = new QLineEdit("disabled");
    disabledEdit->setEnabled(false);
    auto* arrows = new QSpinBox;
    arrows->setValue(42);
    auto* plusMinus = new QSpinBox;
    plusMinus->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    plusMinus->setValue(7);
    auto* noButtons = new QSpinBox;
    noButtons->setButtonSymbols(QAbstractSpinBox::NoButtons);
    noButtons->setValue(3);
    auto* combo = new QComboBox;
    combo->addItems({"Emulation", "Upload", "Delete"});
    auto* editableCombo = new QComboBox;
    editableCombo->setEditable(true);
    editableCombo->addItem(dotIcon(QColor(160, 40, 160), 16), "Editable");
    for (QWidget* w : std::initializer_list<QWidget*>{edit, disabledEdit, arrows, plusMinus, noButtons, combo,
                                                      editableCombo})
        layout->addWidget(w);
    return row;
}

QWidget* groupBoxes() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* outer = new QGroupBox("Emulation");
    auto* middle = new QGroupBox("Nested");
    // The layouts below are built from the inside out: each is created on its own group box, and
    // adding inner to middle's layout and middle to outer's reparents them, so only outer goes
    // into the row.
    auto* inner = new QGroupBox("Nested twice");
    (new QVBoxLayout(inner))->addWidget(new QCheckBox("Inside"));
    (new QVBoxLayout(middle))->addWidget(inner);
    (new QVBoxLayout(outer))->addWidget(middle);
    auto* flat = new QGroupBox("Flat");
    flat->setFlat(true);
    (new QVBoxLayout(flat))->addWidget(new QLabel("Flat group box"));
    auto* checkable = new QGroupBox("Checkable");
    checkable->setCheckable(true);
    (new QVBoxLayout(checkable))->addWidget(new QLabel("Check box title"));
    auto* found = new QGroupBox("Found");
    markForSearch(found);
    (new QVBoxLayout(found))->addWidget(new QLabel("Search colour"));
    auto* disabled = new QGroupBox("Disabled");
    // Disabling the group box also disables its label child, so both are drawn disabled.
    disabled->setEnabled(false);
    (new QVBoxLayout(disabled))->addWidget(new QLabel("Disabled"));
    for (QWidget* w : std::initializer_list<QWidget*>{outer, flat, checkable, found, disabled}) layout->addWidget(w);
    return row;
}

// A tree, a table and a grid of scroll bars side by side in a horizontal splitter, so the splitter
// handles between them are drawn too.
QWidget* viewsRow() {
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({"Folder", "Size"});
    for (const char* name : {"jobs", "stats"}) {
        // Constructing an item with the tree or a parent item as its first argument inserts it
        // there; each top-level item gets two children.
        auto* item = new QTreeWidgetItem(tree, {name, "4 KB"});
        for (const char* child : {"preview.jpg", "index.html"}) new QTreeWidgetItem(item, {child, "1 KB"});
    }
    // ftptimer is added last, but sorting column 0 in ascending order puts it first, before jobs
    // and stats.
    tree->addTopLevelItem(new QTreeWidgetItem({"ftptimer", "0 B"}));
    // Index 0 is still jobs here because sorting only starts on the next lines; its expanded state
    // stays with the item after the sort moves it.
    tree->expandItem(tree->topLevelItem(0));
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
    auto* table = new QTableWidget(4, 2);
    table->setHorizontalHeaderLabels({"Step", "State"});
    // Only column 0 gets items, so the State column stays empty.
    for (int row = 0; row < 4; ++row) table->setItem(row, 0, new QTableWidgetItem(QString("Step %1").arg(row + 1)));
    // The sort indicator is shown on the State column, descending, without sorting the table, so
    // only the header arrow changes.
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    auto* bars = new QWidget;
    auto* barsLayout = new QGridLayout(bars);
    // The horizontal bar sits at 40 and the vertical at 60 of 0..100; the disabled bar keeps
    // QScrollBar's default range and value.
    auto* horizontal = new QScrollBar(Qt::Horizontal);
    horizontal->setRange(0, 100);
    horizontal->setValue(40);
    auto* disabledBar = new QScrollBar(Qt::Horizontal);
    disabledBar->setEnabled(false);
    auto* vertical = new QScrollBar(Qt::Vertical);
    vertical->setRange(0, 100);
    vertical->setValue(60);
    barsLayout->addWidget(horizontal, 0, 0);
    barsLayout->addWidget(disabledBar, 1, 0);
    // The vertical bar spans rows 0 to 2 of column 1, beside both horizontal bars and the framed
    // label.
    barsLayout->addWidget(vertical, 0, 1, 3, 1);
    auto* frame = new QLabel("Found in a frame");
    frame->setFrameShape(QFrame::StyledPanel);
    markForSearch(frame);
    barsLayout->addWidget(frame, 2, 0);
    splitter->addWidget(tree);
    splitter->addWidget(table);
    splitter->addWidget(bars);
    return splitter;
}

// Two tab widgets, one with the default rounded tab shape and one triangular, each with two pages
// so a selected and an unselected tab are drawn.
QWidget* tabsRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* rounded = new QTabWidget;
    rounded->addTab(new QLabel("Rounded tabs"), "Log");
    rounded->addTab(new QLabel("FTP"), "FTP commands");
    auto* triangular = new QTabWidget;
    triangular->setTabShape(QTabWidget::Triangular);
    triangular->addTab(new QLabel("Triangular tabs"), "Errors");
    triangular->addTab(new QLabel("Details"), "Details");
    layout->addWidget(rounded);
    layout->addWidget(triangular);
    return row;
}

// The dock widget is made without a parent; addDockWidget in main makes it part of the window.
QDockWidget* dock(const QString& title, bool verticalTitle) {
    auto* dockWidget = new QDockWidget(title);
    // The flag is added to the existing features, so only the title bar changes, turning vertical.
    if (verticalTitle) dockWidget->setFeatures(dockWidget->features() | QDockWidget::DockWidgetVerticalTitleBar);
    dockWidget->setWidget(new QLabel(verticalTitle ? "Vertical title" : "Dock widget"));
    return dockWidget;
}

// Each flag is true only for its own exact, case-sensitive name, so at most one is set. The result
// is false for any other name: "Dark", for example, sets no flag and returns false.
bool modeFlags(const char* name, bool& dark, bool& easter, bool& viola) {
    dark = std::strcmp(name, "dark") == 0;
    easter = std::strcmp(name, "easter") == 0;
    viola = std::strcmp(name, "viola") == 0;
    return dark || easter || viola || std::strcmp(name, "default") == 0;
}

}  // namespace

// Exit codes: 2 for a wrong argument count or mode, 1 when the PNG cannot be written, 0 on
// success.
int main(int argc, char** argv) {
    // The QApplication must exist before the style is installed and before any widget is created.
    QApplication application(argc, argv);
    bool dark = false, easter = false, viola = false;
    // The argument count is checked first, so argv[1] is read only when both arguments are
    // present.
    if (argc != 3 || !modeFlags(argv[1], dark, easter, viola)) {
        std::fprintf(stderr, "usage: kqStyleGallery <default|dark|viola|easter> <file.png>\n");
        return 2;
    }
    // The style is installed before the widgets are built, so each of them is created under it.
    kqStyle::install(dark, easter, viola);

    QMainWindow window;
    window.setWindowTitle(QString("kqStyle %1").arg(argv[1]));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    // The helpers run in the order listed, and addWidget reparents each returned widget to
    // central.
    for (QWidget* part : {buttonsRow(), checksRow(), editsRow(), groupBoxes(), viewsRow(), tabsRow()})
        layout->addWidget(part);
    window.setCentralWidget(central);
    window.addDockWidget(Qt::RightDockWidgetArea, dock("Log", false));
    window.addDockWidget(Qt::RightDockWidgetArea, dock("Steps", true));
    window.statusBar()->showMessage(QString("Mode: %1").arg(argv[1]));
    window.statusBar()->setSizeGripEnabled(true);
    // This runs after every widget is part of the window, since findChildren finds only
    // descendants. Bold widgets are skipped so the default Start Test button keeps its bold font.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->font().bold()) continue;
        kqStyle::applyWidgetFont(widget);
    }
    // A fixed size makes every run's picture the same size, whatever the mode.
    window.resize(980, 660);
    window.show();
    // Processing pending events lets the shown window lay out and polish its widgets before grab
    // renders it; the event loop is never entered.
    QApplication::processEvents();

    // grab renders the window into a pixmap, and save picks the image format from the file's
    // suffix. The name is converted from the local 8-bit encoding, and save returns false when the
    // file cannot be written.
    if (!window.grab().save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "kqStyleGallery: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
