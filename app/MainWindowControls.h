#pragma once

class ConsoleView;
class DataView;
class FindBar;
class QAbstractButton;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QWidget;

// The main window's menu bar and client-area controls, built from the window's menu and control
// templates with their identifiers as object names, and placed as the window's size changes. The
// window wires them to its handlers and shows its state in them.
class MainWindowControls
{
public:
    // Builds the menu bar and the controls as children of window.
    explicit MainWindowControls(QWidget* window);

    // Gives the window its smallest size and the template's size.
    void SizeWindow(QWidget* window) const;
    // Places the menu bar, the client area and its controls in a window of width x height pixels.
    void Layout(int width, int height);

    QAction* FindAction(int id) const;
    // The client area's button (push button or check box) with identifier id, or null.
    QAbstractButton* FindButton(int id) const;
    // Clears (0), sets (1) or flips (2 and more) the check mark of the menu command id in the
    // menu-bar menu at position; returns 1 when it is checked afterwards, else 0.
    int SetMenuCheck(int position, int id, int value);

    QMenuBar* menuBar = nullptr;
    QWidget* client = nullptr;
    QListWidget* commandList = nullptr;
    DataView* dataView = nullptr;
    ConsoleView* console = nullptr;
    // Over the bottom of the data view or the console, which give up its height while it shows.
    FindBar* findBar = nullptr;
    QLineEdit* commandLine = nullptr;
    QLineEdit* counterDisplay = nullptr;
    QGroupBox* frame = nullptr;
    QPushButton* stop = nullptr;
    QCheckBox* dtrBox = nullptr;
    QCheckBox* rtsBox = nullptr;
    QCheckBox* ctsBox = nullptr;
    QCheckBox* dsrBox = nullptr;
    QCheckBox* cdBox = nullptr;
    QCheckBox* riBox = nullptr;
    QLabel* lineModeLabel = nullptr;
    QLabel* comLabel = nullptr;
    QLabel* baudLabel = nullptr;

private:
    void CreateMenu(QWidget* window);
    void CreateControls(QWidget* window);
};
