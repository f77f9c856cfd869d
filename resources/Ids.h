#pragma once

// Numeric identifiers of the program's windows, controls, menus and menu commands. Every
// control, menu command and dialog carries its identifier as its Qt objectName in decimal
// (see ObjectName below). Add a dialog's identifiers in a section of its own.

#include <QString>

inline QString ObjectName(int id)
{
    return QString::number(id);
}

// ---- Templates, menus, icons -------------------------------------------------------------
constexpr int IDD_MAIN = 102; // main window
constexpr int IDR_MAIN_MENU = 129; // main window's menu bar
constexpr int IDI_MAIN = 128; // window icon

// ---- Main window controls ----------------------------------------------------------------
constexpr int IDC_COUNTERS = 1003; // "TX:%lu RX:%lu"
constexpr int IDC_STOP = 1015; // push-like check box "Stop" / "Run"
constexpr int IDC_CTS = 1019;
constexpr int IDC_DSR = 1020;
constexpr int IDC_COMMAND_LIST = 1023;
constexpr int IDC_DATA_VIEW = 1039;
constexpr int IDC_COMMAND_LINE = 1040;
constexpr int IDC_CD = 1051;
constexpr int IDC_RI = 1052;
constexpr int IDC_DTR = 1413;
constexpr int IDC_RTS = 1414;
constexpr int IDC_SEND_LINE = 1450; // ">"
constexpr int IDC_LINE_MODE = 1501; // "Hex" / "ASC" / "HEX"
constexpr int IDC_COM_LABEL = 1502;
constexpr int IDC_BAUD_LABEL = 1503;
constexpr int IDC_FRAME = 1506; // group box around the upper part
constexpr int IDC_CONSOLE_VIEW = 1060; // the terminal in the data view's place

// ---- Menu 129 commands (the three push buttons Add, Edit, Send > share their ids) ----------
// File
constexpr int ID_FILE_OPEN = 1010;
constexpr int ID_FILE_SAVE_AS = 1011;
constexpr int ID_FILE_NEW = 1017;
constexpr int ID_APP_EXIT = 57665;
// Commands
constexpr int ID_COMMAND_EDIT = 32777;
constexpr int ID_COMMAND_ADD = 32778;
constexpr int ID_COMMAND_DELETE = 32779;
constexpr int ID_COMMAND_SEND = 32780;
constexpr int ID_COMMAND_TERMINATOR = 32793;
constexpr int ID_COMMAND_SEND_ALL = 32794;
constexpr int ID_COMMAND_ANSWERS = 32902; // the Answers dialog
constexpr int ID_COMMAND_ANSWERS_ON = 32903; // the answers are given
// Data
constexpr int ID_DATA_CLEAR = 32776;
constexpr int ID_DATA_SAVE = 32781;
constexpr int ID_DATA_ASCII_FILTER = 32786;
constexpr int ID_DATA_HEX_MODE = 32788;
constexpr int ID_DATA_BREAK = 32790;
constexpr int ID_DATA_UPLOAD = 32791;
constexpr int ID_DATA_STORE_RX = 32792;
constexpr int ID_DATA_TYPE_AS_TEXT = 32820; // keys typed into the data view send their text
constexpr int ID_DATA_LOG_TO_FILE = 32840; // the text log of the session
// Options
constexpr int ID_OPTIONS_PORT_SETTINGS = 32773;
constexpr int ID_OPTIONS_PORT_SELECT = 32782;
constexpr int ID_OPTIONS_TRANSFER = 32783;
constexpr int ID_OPTIONS_VIEW = 32789;
constexpr int ID_OPTIONS_RECONNECT = 32900; // open a lost port again when its device is back
constexpr int ID_OPTIONS_DEVICES = 32901; // the device map dialog
// View
constexpr int ID_VIEW_CONSOLE = 32830; // the console view in place of the data view
constexpr int ID_VIEW_BACKSPACE_DEL = 32831; // the console's Backspace sends DEL, not BS
// Help
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_HELP = 57670; // F1: the program's manual

// Position of the Data menu on the menu bar, counted from 0.
constexpr int kDataMenuPosition = 2;

// ---- About box (template 134) ------------------------------------------------------------
constexpr int IDD_ABOUT = 134;
constexpr int IDC_ABOUT_OK = 1; // "OK"
constexpr int IDC_ABOUT_MANUAL = 1027; // link to the program's manual
constexpr int IDC_ABOUT_MAIL = 1028; // link to the project's mail address

// ---- Settings dialogs ----------------------------------------------------------------------
// Dialog buttons
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
// Port selection, template 138: the radio of COMn is IDC_PORT_COM1 + n - 1, n = 1..20
constexpr int IDD_PORT_SELECT = 138;
constexpr int IDC_PORT_COM1 = 1201;
// The device of COMn beside its radio: IDC_PORT_DEVICE1 + n - 1; the button to the device map.
constexpr int IDC_PORT_DEVICE1 = 1701;
constexpr int IDC_PORT_DEVICES = 1700;
// Device map dialog: the twenty COM numbers with their devices
constexpr int IDD_DEVICE_MAP = 170;
constexpr int IDC_DEVMAP_TABLE = 1750; // rows COM1..COM20: port, device, description, state
constexpr int IDC_DEVMAP_FOUND = 1751; // devices found on the system
constexpr int IDC_DEVMAP_ASSIGN = 1752; // puts the found device into the selected row
constexpr int IDC_DEVMAP_BROWSE = 1753; // chooses a device path in a file dialog
constexpr int IDC_DEVMAP_CLEAR = 1754; // empties the selected row
constexpr int IDC_DEVMAP_NOTE = 1755; // what a refused path is refused for
constexpr int IDC_DEVMAP_FORMS = 1756; // the two forms of a port on another machine
// Port settings sheet, page "Settings", template 130
constexpr int IDD_PORT_SETTINGS = 130;
constexpr int IDC_BAUD_GROUP = 1300;
constexpr int IDC_BAUD_600 = 1302;
constexpr int IDC_BAUD_1200 = 1303;
constexpr int IDC_BAUD_2400 = 1304;
constexpr int IDC_BAUD_9600 = 1305;
constexpr int IDC_BAUD_14400 = 1306;
constexpr int IDC_BAUD_19200 = 1307;
constexpr int IDC_BAUD_38400 = 1308;
constexpr int IDC_BAUD_57600 = 1309;
constexpr int IDC_BAUD_115200 = 1310;
constexpr int IDC_BAUD_DEFINE = 1311;
constexpr int IDC_BAUD_DEFINE_EDIT = 1312;
constexpr int IDC_BAUD_REAL = 1045;
constexpr int IDC_DATABITS_GROUP = 1230;
constexpr int IDC_DATABITS_5 = 1231;
constexpr int IDC_DATABITS_6 = 1232;
constexpr int IDC_DATABITS_7 = 1233;
constexpr int IDC_DATABITS_8 = 1234;
constexpr int IDC_PARITY_GROUP = 1320;
constexpr int IDC_PARITY_NONE = 1024;
constexpr int IDC_PARITY_ODD = 1322;
constexpr int IDC_PARITY_EVEN = 1323;
constexpr int IDC_PARITY_MARK = 1324;
constexpr int IDC_PARITY_SPACE = 1325;
constexpr int IDC_STOPBITS_GROUP = 1035;
constexpr int IDC_STOPBITS_1 = 1036;
constexpr int IDC_STOPBITS_15 = 1037;
constexpr int IDC_STOPBITS_2 = 1038;
constexpr int IDC_HANDSHAKE_GROUP = 1041;
constexpr int IDC_HANDSHAKE_OFF = 1042;
constexpr int IDC_HANDSHAKE_SOFTWARE = 1043;
constexpr int IDC_HANDSHAKE_HARDWARE = 1044;
constexpr int IDC_SETTINGS_NOTE = 1340; // under the pages: what the settings do on this port
// Port settings sheet, page "Events", template 135
constexpr int IDD_PORT_EVENTS = 135;
constexpr int IDC_EVENT_TYPES_GROUP = 1100;
constexpr int IDC_EVENT_BREAK = 1101;
constexpr int IDC_EVENT_CTS = 1102;
constexpr int IDC_EVENT_DSR = 1103;
constexpr int IDC_EVENT_ERR = 1104;
constexpr int IDC_EVENT_RING = 1105;
constexpr int IDC_EVENT_RLSD = 1106;
constexpr int IDC_EVENT_RXCHAR = 1107;
constexpr int IDC_EVENT_RXFLAG = 1108;
constexpr int IDC_EVENT_TXEMPTY = 1109;
constexpr int IDC_EVENT_CHAR_GROUP = 1110;
constexpr int IDC_EVENT_CHAR_LABEL = 1111;
constexpr int IDC_EVENT_CHAR = 1112;
// Transfer options, template 140
constexpr int IDD_TRANSFER_OPTIONS = 140;
constexpr int IDC_CHAR_DELAY = 1430;
constexpr int IDC_BLOCK_DELAY = 1431;
constexpr int IDC_TX_TIMEOUT = 1432;
constexpr int IDC_TX_BLOCK_SIZE = 1433;
constexpr int IDC_SEND_ECHO = 1054;
// View options, template 150
constexpr int IDD_VIEW_OPTIONS = 150;
constexpr int IDC_MEASURE_DELAYS = 1004;
constexpr int IDC_VIEW_RXTX = 1014;
constexpr int IDC_VIEW_COMMAND_DATA = 1016;
constexpr int IDC_VIEW_COMMAND_NUMBERS = 1018;
constexpr int IDC_VIEW_TX_DATA = 1055;
constexpr int IDC_VIEW_COLOR_MODE = 1056;
constexpr int IDC_VIEW_UTF8_TEXT = 1057; // received text read as UTF-8

// ---- Edit Command dialog (template 131), command and terminator modes --------------------
constexpr int IDD_EDIT_COMMAND = 131;
constexpr int IDC_COMMAND_NAME = 1013;
constexpr int IDC_COMMAND_DATA = 1003;
constexpr int IDC_COMMAND_REPEAT = 1030;
constexpr int IDC_COMMAND_REPEAT_LABEL = 1505; // "Repeat", hidden for the terminator
constexpr int IDC_COMMAND_HEX = 1034; // "Hex": the Data edit holds the hex form
constexpr int IDC_COMMAND_CHECKSUM = 1520; // the check appended to the data
constexpr int IDC_COMMAND_WAIT = 1521; // "Wait for": the command waits for a reply
constexpr int IDC_COMMAND_WAIT_PATTERN = 1522;
constexpr int IDC_COMMAND_WAIT_HEX = 1523; // the pattern is in hex bytes
constexpr int IDC_COMMAND_WAIT_TIMEOUT = 1524; // milliseconds
constexpr int IDC_COMMAND_WAIT_ON_TIMEOUT = 1525; // stop the run or go on

// ---- Answers dialog: the rules the terminal answers received data with -------------------
constexpr int IDD_ANSWERS = 171;
constexpr int IDC_ANSWERS_TABLE = 1530; // one row per rule
constexpr int IDC_ANSWERS_ADD = 1531;
constexpr int IDC_ANSWERS_REMOVE = 1532;

// ---- Progress window of an upload (template 103) -------------------------------------------
constexpr int IDD_PROGRESS = 103;
constexpr int IDC_PROGRESS_MESSAGE = 137; // speed or error text
constexpr int IDC_PROGRESS_BAR = 5104;
constexpr int IDC_PROGRESS_EDIT = 1481; // hidden multi-line edit

// ---- Data view context menu 12010 (its first popup, "&Edit") -------------------------------
constexpr int IDR_DATA_VIEW_MENU = 12010;
constexpr int ID_EDIT_CUT = 12031;
constexpr int ID_EDIT_COPY = 12032;
constexpr int ID_EDIT_PASTE = 12033;
constexpr int ID_EDIT_PASTE_TO_PORT = 12044; // the clipboard's text sent to the port
constexpr int ID_EDIT_SELECT_ALL = 12034;
constexpr int ID_EDIT_BOLD = 12040;
constexpr int ID_EDIT_ITALIC = 12041;
constexpr int ID_EDIT_UNDERLINE = 12042;
constexpr int ID_EDIT_COLOR = 12043;
