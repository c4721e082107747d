#pragma once
// TQuelmOptionsForm: the "Quelm Options" dialog. It edits the program settings of section "quelm" of the
// settings file: filled from the running program's settings, it checks what the user typed when Apply is
// pressed and hands all settings over at once; it stays open with a message when a value is wrong or the
// settings could not be written.
#include "core/program_settings.h"

#include <QDialog>
#include <QList>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QRadioButton;
class QTabWidget;

namespace quelm {

// One serial port as the system lists it.
struct SerialPortEntry {
    QString name;        // ttyUSB0, ttyACM0, ttyS0
    QString location;    // /dev/ttyUSB0
    QString description; // the maker's description; may be empty
};

// The serial ports of this machine (QSerialPortInfo), sorted by name.
QList<SerialPortEntry> SystemSerialPorts();
// Where the dialog gets its port list; SystemSerialPorts unless replaced. Tests replace it; returns the
// previous one.
using SerialPortLister = std::function<QList<SerialPortEntry>()>;
SerialPortLister SetSerialPortLister(SerialPortLister lister);

// The COM number of a port: N + 1 for /dev/ttySN (so /dev/ttyS0 is COM1), 0 for any other device and for
// numbers beyond 255.
std::uint8_t ComPortNumber(const QString& location);
// The program password's hash as stored in "Pass": salted, in the self-describing form of PasswordHash.
QString ProgramPasswordHash(const QString& password);

class TQuelmOptionsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 409;
    static constexpr int ClientHeight = 441;
    static constexpr int MinRecordLength = 1;
    static constexpr int MaxRecordLength = 3600;

    explicit TQuelmOptionsForm(QWidget* parent = nullptr);
    ~TQuelmOptionsForm() override;

    // --- components, named as their object names
    QTabWidget* OptionsPageControl = nullptr;
    QWidget* GeneralTabSheet = nullptr;
    QWidget* WarningReactionTabSheet = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* ErrorLabel = nullptr; // what is wrong with the values; hidden while there is nothing

    QLabel* LangFilesLabel = nullptr;
    QComboBox* cbLangFiles = nullptr;
    QLabel* SkinLabel = nullptr;
    QComboBox* SkinComboBox = nullptr;
    QCheckBox* cbProgPassword = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLabel* SaveFolderLabel = nullptr;
    QLineEdit* SaveFolder = nullptr;
    QToolButton* SaveFolderBtn = nullptr;
    QLabel* StartAlgLabel = nullptr;
    QRadioButton* ManualRadioButton = nullptr;
    QRadioButton* AutoRadioButton = nullptr;
    QCheckBox* cbShowRTVideo = nullptr;
    QLabel* RTVideoNoteLabel = nullptr;
    QLabel* MinVidLengthLabel = nullptr;
    QLineEdit* EdMinVidLength = nullptr;
    QCheckBox* cbUseExtDetectors = nullptr;
    QGroupBox* EmailGroupBox = nullptr;
    QLabel* EmailServerLabel = nullptr;
    QLineEdit* edEmailServer = nullptr;
    QLabel* EmailPortLabel = nullptr;
    QLineEdit* edEmailPort = nullptr;
    QLabel* EmailFromLabel = nullptr;
    QLineEdit* edEmailFrom = nullptr;
    QLabel* EmailUserNameLabel = nullptr;
    QLineEdit* edEmailUserName = nullptr;
    QLabel* EmailPassLabel = nullptr;
    QLineEdit* edEmailPass = nullptr;
    QLabel* EmailSecurityLabel = nullptr;
    QComboBox* cbEmailSecurity = nullptr;

    QCheckBox* cbShowAlerts = nullptr;
    QCheckBox* cbPlayWAV = nullptr;
    QLineEdit* fnePlayWAV = nullptr;
    QToolButton* PlayWAVBtn = nullptr;
    QCheckBox* cbSendSMS = nullptr;
    QLabel* PhoneComPortLabel = nullptr;
    QComboBox* cbPhoneComPort = nullptr;
    QLabel* SMSNumberLabel = nullptr;
    QLineEdit* edSMSNumber = nullptr;
    QLabel* SMSLangLabel = nullptr;
    QComboBox* cbSMSLang = nullptr;
    QLabel* SMSTextLabel = nullptr;
    QLineEdit* edSMSText = nullptr;
    QCheckBox* cbSendEmail = nullptr;
    QLineEdit* edEmailTo = nullptr;

    // Called with the settings when Apply is pressed and every value is valid; returns an empty text when
    // they were stored and applied, else what went wrong (the dialog then stays open and shows it).
    std::function<QString(const LoadedSettings& settings)> OnApply;

    // --- event handlers and operations
    // The port list from the system, the first page, the theme names.
    void FormCreate();
    void cbProgPasswordClick();
    // The English captions; the language file's section "QuelmOptionsForm" translates them.
    void SetCaptions();
    // The serial port list; the first port selected when there is one.
    void FillPortList(const QList<SerialPortEntry>& ports);
    // Fills every control from the running program: the settings, camera 1's record length, the current
    // theme; the captions in the language of settings.LangFile.
    void Fill(const ProgramSettings& settings, int minVidLength, const QString& theme);
    // The settings the controls hold, the password decided from the stored one; the error text (empty
    // when every value is valid) names the first wrong field, which gets the focus.
    LoadedSettings Values(QString* error = nullptr);
    // Apply: checks, hands the settings to OnApply and closes with OK when that succeeds.
    void ApplyBtnClick();

private:
    void BuildComponents();
    void ShowError(const QString& text, QLineEdit* field);

    ProgramSettings FFilled;          // what Fill was given, for the settings the dialog does not show
    QLineEdit* FWrongField = nullptr; // the field the last check found wrong
};

} // namespace quelm
