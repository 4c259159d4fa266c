#pragma once

// The program's own task dialog: takes a task-dialog configuration, lays out every text and
// control with the font's metrics, runs modally, paints the task-dialog look (white content
// band, grey button and footer bands, blue main instruction, command links), answers the
// task-dialog messages (TDM_* operations below) and reports every event through the
// configuration's callback with the TDN_* codes. Every message box of the program is one.
//
// Controls are addressed by object name: "MainIcon", "MainInstruction", "Content",
// "ExpandedInformation", "ProgressBar", "ExpandoButton", "VerificationCheckBox", "FooterIcon",
// "Footer", and "Button<id>" / "Radio<id>" for push buttons, command links and radio buttons.

#include <QColor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class CXTaskDialog;
class CXTaskDialogCommandLink;
class CXTaskDialogIconStatic;

// HRESULT-style results of CXTaskDialog::DoModal.
using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
// A resource (icon or string) that does not exist: 0x80070000 | ERROR_RESOURCE_NAME_NOT_FOUND.
inline constexpr HRESULT E_RESOURCE_NOT_FOUND = static_cast<HRESULT>(0x80070716);
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Configuration flags (values as the system's task dialog numbers them).
enum TaskDialogFlags : int {
    TDF_ENABLE_HYPERLINKS = 0x0001,
    TDF_USE_HICON_MAIN = 0x0002,
    TDF_USE_HICON_FOOTER = 0x0004,
    TDF_ALLOW_DIALOG_CANCELLATION = 0x0008,
    TDF_USE_COMMAND_LINKS = 0x0010,
    TDF_USE_COMMAND_LINKS_NO_ICON = 0x0020,
    TDF_EXPAND_FOOTER_AREA = 0x0040,
    TDF_EXPANDED_BY_DEFAULT = 0x0080,
    TDF_VERIFICATION_FLAG_CHECKED = 0x0100,
    TDF_SHOW_PROGRESS_BAR = 0x0200,
    TDF_SHOW_MARQUEE_PROGRESS_BAR = 0x0400,
    TDF_CALLBACK_TIMER = 0x0800,
    TDF_POSITION_RELATIVE_TO_WINDOW = 0x1000,
    TDF_RTL_LAYOUT = 0x2000,
    TDF_NO_DEFAULT_RADIO_BUTTON = 0x4000,
    TDF_CAN_BE_MINIMIZED = 0x8000,
};

// Notification codes of the callback.
enum TaskDialogNotification : int {
    TDN_CREATED = 0,
    TDN_NAVIGATED = 1,
    TDN_BUTTON_CLICKED = 2,
    TDN_HYPERLINK_CLICKED = 3,
    TDN_TIMER = 4,
    TDN_DESTROYED = 5,
    TDN_RADIO_BUTTON_CLICKED = 6,
    TDN_DIALOG_CONSTRUCTED = 7,
    TDN_VERIFICATION_CLICKED = 8,
    TDN_HELP = 9,
    TDN_EXPANDO_BUTTON_CLICKED = 10,
};

// Elements of SetElementText / UpdateElementText.
enum TaskDialogElement : int {
    TDE_CONTENT = 0,
    TDE_EXPANDED_INFORMATION = 1,
    TDE_FOOTER = 2,
    TDE_MAIN_INSTRUCTION = 3,
};

// Icons of UpdateIcon.
enum TaskDialogIconElement : int { TDIE_ICON_MAIN = 0, TDIE_ICON_FOOTER = 1 };

// Progress-bar states of SetProgressBarState.
enum TaskDialogProgressState : int { PBST_NORMAL = 1, PBST_ERROR = 2, PBST_PAUSED = 3 };

// The stock icon values (as the system numbers them) and the system's icon ids that are
// understood as main or footer icon.
inline constexpr int TD_WARNING_ICON_ID = 0xFFFF;
inline constexpr int TD_ERROR_ICON_ID = 0xFFFE;
inline constexpr int TD_INFORMATION_ICON_ID = 0xFFFD;
inline constexpr int TD_SHIELD_ICON_ID = 0xFFFC;
inline constexpr int IDI_APPLICATION_ID = 32512;
// The program's own icon (resource 128): the application window icon.
inline constexpr int kProgramIconId = 128;
inline constexpr int IDI_HAND_ID = 32513;
inline constexpr int IDI_QUESTION_ID = 32514;
inline constexpr int IDI_EXCLAMATION_ID = 32515;
inline constexpr int IDI_ASTERISK_ID = 32516;

// Callback of the dialog: (dialog, notification code, wParam, link target of
// TDN_HYPERLINK_CLICKED). The result is used by TDN_BUTTON_CLICKED (1 keeps the dialog open)
// and TDN_TIMER (1 restarts the count).
using TaskDialogCallback = std::function<int(CXTaskDialog& dialog, int notification, std::uintptr_t wParam,
                                             const QString& link)>;

// A custom button or radio button: its id and its text (a command link's note follows a "\n").
struct TaskDialogButtonDef
{
    int id = 0;
    QString text;
};

// Everything one dialog page shows. Texts are given as text; CXTaskDialog::LoadString turns the
// program's string-resource ids into texts for callers that hold ids.
// String resources of the expando button's default captions (expanded, collapsed).
inline constexpr int kExpandoExpandedTextId = 12006;
inline constexpr int kExpandoCollapsedTextId = 12007;

struct TaskDialogConfig
{
    QWidget* parent = nullptr;        // owner; its screen chooses the default width and the centring
    int flags = 0;                    // TDF_*
    int commonButtons = 0;            // TDCBF_* (platform/AppServices.h)
    QString windowTitle;              // empty = the program's file name
    int mainIcon = 0;                 // TD_*_ICON or IDI_* value; 0 = none
    QIcon mainIconImage;              // with TDF_USE_HICON_MAIN
    QString mainInstruction;
    QString content;
    std::vector<TaskDialogButtonDef> buttons;
    int defaultButton = 0;            // 0 = the first push button
    std::vector<TaskDialogButtonDef> radioButtons;
    int defaultRadioButton = 0;       // 0 = the first radio button
    QString verificationText;         // empty = no check box
    QString expandedInformation;
    QString expandedControlText;      // empty = string 12006 ("<< &Részletek elrejtése")
    QString collapsedControlText;     // empty = string 12007 ("&Részletek >>")
    int footerIcon = 0;               // TD_*_ICON or IDI_* value; 0 = none
    QIcon footerIconImage;            // with TDF_USE_HICON_FOOTER
    QString footer;
    TaskDialogCallback callback;      // may be empty
    int width = 0;                    // dialog units; 0 = from the screen
};

class CXTaskDialog : public QDialog
{
    Q_OBJECT
public:
    // An idle dialog; one object serves one DoModal call.
    CXTaskDialog();
    ~CXTaskDialog() override;

    // Runs the dialog for a copy of config and returns when it has ended. Each out-pointer may
    // be null. S_OK: button = the id that ended the dialog, radioButton = the radio button
    // checked at the end (-1 none), verificationChecked = the check box at the end. A failure
    // (an icon id that does not load) returns its HRESULT, shows nothing and leaves button
    // unwritten.
    HRESULT DoModal(const TaskDialogConfig& config, int* button, int* radioButton, bool* verificationChecked);

    // Texts of the program's string resources (common buttons 12000..12005, the default expando
    // captions 12006/12007, the check-box text 59651); empty and ok = false for an unknown id.
    static QString LoadString(int id, bool* ok = nullptr);

    // Animation of the expando (on by default).
    void SetAnimation(bool on) { m_animation = on; }
    bool IsAnimating() const;
    bool IsExpanded() const { return m_expanded; }
    // Separator rows (client y, -1 = none), index 0..2.
    int Separator(int index) const { return m_separators[index]; }

    // Messages a callback may send while the dialog runs (the TDM_* messages).
    void NavigatePage(const TaskDialogConfig& config);                // rebuilt after returning to the loop
    bool ClickButton(int id);                                          // queued; always true
    void ClickRadioButton(int id);                                     // no notification
    void ClickVerification(bool checked, bool focus);                  // no notification
    void EnableButton(int id, bool enable);
    void EnableRadioButton(int id, bool enable);
    bool SetElementText(int element, const QString& text);            // false: no such control
    bool UpdateElementText(int element, const QString& text);         // always true
    bool SetMarqueeProgressBar(bool marquee, int speed);               // returns marquee
    bool SetProgressBarState(int state);                               // always true
    void SetProgressBarRange(int minimum, int maximum);
    int SetProgressBarPos(int pos);                                    // the previous position
    void SetButtonElevationRequiredState(int id, bool required);
    void UpdateIcon(int element, int icon, const QIcon& image = {});

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    enum class ItemKind { PushButton, Text, CheckBox, ProgressBar, LinkText, RadioButton, Icon, CommandLink };
    enum class Role { None, MainIcon, MainInstruction, Content, ExpandedInfo, ProgressBar, Radio, CommandLink,
                      PushButton, Expando, Verification, FooterIcon, Footer };
    struct Item
    {
        ItemKind kind;
        Role role;
        int id;
        QString text;
        QRect rect;
        bool visible = true;
        bool group = false;
    };

    HRESULT InitStrings();
    HRESULT InitResources();
    HRESULT InitIcons();
    HRESULT CreateLayout();
    void CreateControls();
    void OnInitDialog();
    void OnCommand(int id);
    void ToggleExpanded();
    void OnAnimationTimer();
    void OnCallbackTimer();
    void RebuildPage();
    void DestroyControls();
    int Notify(int code, std::uintptr_t wParam = 0, const QString& link = {});
    bool CancelAllowed() const;
    QIcon StockIcon(int value) const;
    QIcon LoadIconValue(int value, bool* ok) const;
    int MeasureCommandLink(const QString& text, int width) const;
    int IndicatorHeight(bool radio) const;
    int IndicatorWidth(bool radio) const;
    void ApplyWindowFrame();
    void CentreOnOwnersScreen();
    // The control with this id, or of this role; null when the page has none.
    QWidget* Control(int id) const;
    QWidget* RoleControl(int role) const;
    std::vector<QWidget*> ControlsOf(std::initializer_list<int> roles) const;
    static QString StripHyperlinks(const QString& text);
    static QString LinkMarkup(const QString& text);

    TaskDialogConfig m_config;
    std::unique_ptr<TaskDialogConfig> m_pendingConfig;
    QString m_title;
    QString m_mainInstruction, m_content, m_contentPlain, m_expandedInfo, m_expandedInfoPlain;
    QString m_expandedCaption, m_collapsedCaption, m_verificationText, m_footer, m_footerPlain;
    struct CommonButton { QString text; int flag; int id; };
    std::vector<CommonButton> m_commonButtons;
    QIcon m_mainIcon, m_footerIcon;
    QFont m_font, m_largeFont;
    int m_defaultButton = -1;
    int m_separators[3] = {-1, -1, -1};
    int m_savedSeparators[3] = {-1, -1, -1};
    QColor m_contentColor = QColor(255, 255, 255);
    QColor m_textColor;
    QColor m_bandColor = QColor(0xF0, 0xF0, 0xF0);
    QColor m_separatorColor = QColor(0xE9, 0xE9, 0xE9);
    QColor m_mainInstructionColor = QColor(0, 51, 153);
    std::vector<Item> m_items;
    QSize m_clientSize;
    bool m_expanded = false;
    bool m_animation = true;
    int m_animationTotal = 0;   // signed height change of the running animation
    int m_animationDone = 0;
    bool m_running = false;
    bool m_ended = false;
    int m_result = -1;
    int m_radioResult = -1;
    bool m_verificationResult = false;
    QTimer* m_callbackTimer = nullptr;
    QTimer* m_animationTimer = nullptr;
    QElapsedTimer m_timerStart;
    std::vector<QPointer<QWidget>> m_controls;
    std::vector<Role> m_controlRoles;   // parallel to m_controls
    int m_expandoId = -1;
    int m_verificationId = -1;
    int m_footerSeparator = -1;         // separator of the expanded information in the footer area
    int m_baseUnitX = 1;
    int m_progressMin = 0;
    int m_progressMax = 100;
};
