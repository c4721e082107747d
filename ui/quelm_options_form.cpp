/*
 * Builds and runs the options dialog. The constructor lays out two tab pages, sets the English
 * captions and loads the serial port list and theme names. Fill copies the running settings into
 * the controls and keeps them in FFilled. Values reads the controls back over that copy and checks
 * the record length and email port. ApplyBtnClick hands a valid result to OnApply and closes only
 * when it returns an empty text; otherwise ShowError shows the message and marks the wrong field.
 * The port list comes from a replaceable lister that defaults to SystemSerialPorts.
 */
#include "ui/quelm_options_form.h"

#include "core/lang_file.h"
#include "core/password_hash.h"
#include "ui/form_translation.h"
#include "ui/theme_manager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSerialPortInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace quelm {

namespace {

// Creates a widget owned by parent through Qt's parent-child tree, so the dialog's destruction
// frees it, and gives it the object name its member is named after.
template <typename T>
T* Make(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QToolButton* BrowseButton(QWidget* parent, const char* name) {
    auto* b = Make<QToolButton>(parent, name);
    b->setText(QStringLiteral("..."));
    return b;
}

// An edit and its browse button on one row.
QHBoxLayout* WithButton(QLineEdit* edit, QToolButton* button) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

// Style sheet that ShowError puts on the one field the last check found wrong.
const char kMarkedField[] = "QLineEdit { border: 1px solid #d00000; }";

} // namespace

QList<SerialPortEntry> SystemSerialPorts() {
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.systemLocation(), info.description()});
    // Names are compared as strings, so ttyS10 sorts before ttyS2. The order depends only on the
    // names, not on how the system enumerates the ports.
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.name < b.name; });
    return ports;
}

namespace {
// A function-local static is created on first use, so SetSerialPortLister can replace it before
// any dialog exists, without depending on the order of static initialisation.
SerialPortLister& PortLister() {
    static SerialPortLister lister = SystemSerialPorts;
    return lister;
}
} // namespace

SerialPortLister SetSerialPortLister(SerialPortLister lister) {
    // Swaps in the new lister and returns the old one so a caller can restore it. An empty lister
    // is allowed: FormCreate and Fill then list no ports.
    return std::exchange(PortLister(), std::move(lister));
}

// For example, "/dev/ttyS0" gives 1 and "/dev/ttyS254" gives 255. "/dev/ttyS255" gives 0 because
// 256 does not fit, and "/dev/ttyUSB0" gives 0 because it does not match. The three-digit limit
// keeps toInt far from overflow; "/dev/ttyS1000" does not match at all.
std::uint8_t ComPortNumber(const QString& location) {
    static const QRegularExpression ttyS(QStringLiteral("^/dev/ttyS(\\d{1,3})$"));
    const QRegularExpressionMatch m = ttyS.match(location);
    if (!m.hasMatch())
        return 0;
    const int n = m.captured(1).toInt() + 1;
    return n <= 255 ? static_cast<std::uint8_t>(n) : 0;
}

QString ProgramPasswordHash(const QString& password) {
    return PasswordHash(password);
}

// The order matters: BuildComponents creates every widget that SetCaptions and FormCreate then
// touch.
TQuelmOptionsForm::TQuelmOptionsForm(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("QuelmOptionsForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The size is fixed at ClientWidth by ClientHeight, so the layouts must fit within it.
    setFixedSize(ClientWidth, ClientHeight);
    BuildComponents();
    SetCaptions();
    FormCreate();
}

TQuelmOptionsForm::~TQuelmOptionsForm() = default;

void TQuelmOptionsForm::BuildComponents() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(6);
    // Tab 0 is General and tab 1 is On Warning Reaction. SetCaptions titles them by these indexes,
    // so the order of addTab must stay.
    OptionsPageControl = Make<QTabWidget>(this, "OptionsPageControl");
    top->addWidget(OptionsPageControl, 1);

    // --- General
    GeneralTabSheet = Make<QWidget>(OptionsPageControl, "GeneralTabSheet");
    OptionsPageControl->addTab(GeneralTabSheet, QString());
    auto* g = new QGridLayout(GeneralTabSheet);
    g->setContentsMargins(6, 6, 6, 6);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(3);
    QWidget* p = GeneralTabSheet;
    LangFilesLabel = Make<QLabel>(p, "LangFilesLabel");
    cbLangFiles = Make<QComboBox>(p, "cbLangFiles");
    SkinLabel = Make<QLabel>(p, "SkinLabel");
    SkinComboBox = Make<QComboBox>(p, "SkinComboBox");
    // Row 0 holds the two labels and row 1 the two combo boxes under them.
    g->addWidget(LangFilesLabel, 0, 0);
    g->addWidget(SkinLabel, 0, 1);
    g->addWidget(cbLangFiles, 1, 0);
    g->addWidget(SkinComboBox, 1, 1);
    cbProgPassword = Make<QCheckBox>(p, "cbProgPassword");
    PasswordEdit = Make<QLineEdit>(p, "PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 37;")); // "%"
    g->addWidget(cbProgPassword, 2, 0);
    g->addWidget(PasswordEdit, 2, 1);
    SaveFolderLabel = Make<QLabel>(p, "SaveFolderLabel");
    SaveFolder = Make<QLineEdit>(p, "SaveFolder");
    SaveFolder->setMaxLength(255);
    SaveFolderBtn = BrowseButton(p, "SaveFolderBtn");
    auto* folderRow = WithButton(SaveFolder, SaveFolderBtn);
    // The label goes in front of the edit and its browse button, so the folder row spans both grid
    // columns.
    folderRow->insertWidget(0, SaveFolderLabel);
    g->addLayout(folderRow, 3, 0, 1, 2);
    StartAlgLabel = Make<QLabel>(p, "StartAlgLabel");
    ManualRadioButton = Make<QRadioButton>(p, "ManualRadioButton");
    AutoRadioButton = Make<QRadioButton>(p, "AutoRadioButton");
    // A QButtonGroup is exclusive by default, so checking one radio button unchecks the other;
    // Fill relies on this.
    auto* startGroup = new QButtonGroup(p);
    startGroup->addButton(ManualRadioButton);
    startGroup->addButton(AutoRadioButton);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(StartAlgLabel);
    startRow->addWidget(ManualRadioButton);
    startRow->addWidget(AutoRadioButton);
    startRow->addStretch(1);
    g->addLayout(startRow, 4, 0, 1, 2);
    cbShowRTVideo = Make<QCheckBox>(p, "cbShowRTVideo");
    RTVideoNoteLabel = Make<QLabel>(p, "RTVideoNoteLabel");
    RTVideoNoteLabel->setWordWrap(true);
    auto* videoRow = new QHBoxLayout;
    videoRow->addWidget(cbShowRTVideo);
    videoRow->addWidget(RTVideoNoteLabel, 1);
    g->addLayout(videoRow, 5, 0, 1, 2);
    MinVidLengthLabel = Make<QLabel>(p, "MinVidLengthLabel");
    MinVidLengthLabel->setWordWrap(true);
    EdMinVidLength = Make<QLineEdit>(p, "EdMinVidLength");
    EdMinVidLength->setMaxLength(10);
    EdMinVidLength->setFixedWidth(60);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(MinVidLengthLabel, 1);
    lengthRow->addWidget(EdMinVidLength);
    g->addLayout(lengthRow, 6, 0, 1, 2);
    cbUseExtDetectors = Make<QCheckBox>(p, "cbUseExtDetectors");
    g->addWidget(cbUseExtDetectors, 7, 0, 1, 2);

    EmailGroupBox = Make<QGroupBox>(p, "EmailGroupBox");
    auto* e = new QGridLayout(EmailGroupBox);
    e->setContentsMargins(8, 2, 8, 4);
    e->setHorizontalSpacing(6);
    e->setVerticalSpacing(3);
    QWidget* m = EmailGroupBox;
    EmailServerLabel = Make<QLabel>(m, "EmailServerLabel");
    edEmailServer = Make<QLineEdit>(m, "edEmailServer");
    EmailPortLabel = Make<QLabel>(m, "EmailPortLabel");
    edEmailPort = Make<QLineEdit>(m, "edEmailPort");
    edEmailPort->setMaxLength(10);
    edEmailPort->setFixedWidth(56);
    EmailFromLabel = Make<QLabel>(m, "EmailFromLabel");
    edEmailFrom = Make<QLineEdit>(m, "edEmailFrom");
    EmailUserNameLabel = Make<QLabel>(m, "EmailUserNameLabel");
    edEmailUserName = Make<QLineEdit>(m, "edEmailUserName");
    EmailPassLabel = Make<QLabel>(m, "EmailPassLabel");
    edEmailPass = Make<QLineEdit>(m, "edEmailPass");
    EmailSecurityLabel = Make<QLabel>(m, "EmailSecurityLabel");
    cbEmailSecurity = Make<QComboBox>(m, "cbEmailSecurity");
    // The item index is what is stored as EmailSecurity: 0 None, 1 STARTTLS, 2 SSL/TLS. Fill maps
    // any stored value above 2 to 0.
    cbEmailSecurity->addItems(
        {QStringLiteral("None"), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS")});
    e->addWidget(EmailServerLabel, 0, 0);
    e->addWidget(edEmailServer, 0, 1);
    e->addWidget(EmailPortLabel, 0, 2);
    e->addWidget(edEmailPort, 0, 3);
    e->addWidget(EmailFromLabel, 1, 0);
    e->addWidget(edEmailFrom, 1, 1, 1, 3);
    e->addWidget(EmailUserNameLabel, 2, 0);
    e->addWidget(edEmailUserName, 2, 1, 1, 3);
    e->addWidget(EmailPassLabel, 3, 0);
    e->addWidget(edEmailPass, 3, 1, 1, 3);
    e->addWidget(EmailSecurityLabel, 4, 0);
    e->addWidget(cbEmailSecurity, 4, 1, 1, 3);
    g->addWidget(EmailGroupBox, 8, 0, 1, 2);
    // Row 9 takes the spare height so rows 0 to 8 stay packed at the top of the page.
    g->setRowStretch(9, 1);

    // --- On Warning Reaction
    WarningReactionTabSheet = Make<QWidget>(OptionsPageControl, "WarningReactionTabSheet");
    OptionsPageControl->addTab(WarningReactionTabSheet, QString());
    auto* w = new QGridLayout(WarningReactionTabSheet);
    w->setContentsMargins(8, 8, 8, 8);
    w->setHorizontalSpacing(8);
    w->setVerticalSpacing(6);
    p = WarningReactionTabSheet;
    cbShowAlerts = Make<QCheckBox>(p, "cbShowAlerts");
    w->addWidget(cbShowAlerts, 0, 0, 1, 2);
    cbPlayWAV = Make<QCheckBox>(p, "cbPlayWAV");
    fnePlayWAV = Make<QLineEdit>(p, "fnePlayWAV");
    fnePlayWAV->setMaxLength(255);
    PlayWAVBtn = BrowseButton(p, "PlayWAVBtn");
    w->addWidget(cbPlayWAV, 1, 0, 1, 2);
    w->addLayout(WithButton(fnePlayWAV, PlayWAVBtn), 2, 0, 1, 2);
    w->addItem(new QSpacerItem(0, 8), 3, 0);
    cbSendSMS = Make<QCheckBox>(p, "cbSendSMS");
    w->addWidget(cbSendSMS, 4, 0, 1, 2);
    PhoneComPortLabel = Make<QLabel>(p, "PhoneComPortLabel");
    cbPhoneComPort = Make<QComboBox>(p, "cbPhoneComPort");
    SMSNumberLabel = Make<QLabel>(p, "SMSNumberLabel");
    edSMSNumber = Make<QLineEdit>(p, "edSMSNumber");
    edSMSNumber->setMaxLength(11);
    SMSLangLabel = Make<QLabel>(p, "SMSLangLabel");
    cbSMSLang = Make<QComboBox>(p, "cbSMSLang");
    // The index is stored as PhoneLang: 0 RU, 1 EN.
    cbSMSLang->addItems({QStringLiteral("RU"), QStringLiteral("EN")});
    SMSTextLabel = Make<QLabel>(p, "SMSTextLabel");
    edSMSText = Make<QLineEdit>(p, "edSMSText");
    // This is only the starting text; Fill overwrites it with the stored SMSText.
    edSMSText->setText(QStringLiteral("Warning!!!"));
    const std::pair<QLabel*, QWidget*> smsRows[] = {{PhoneComPortLabel, cbPhoneComPort},
                                                    {SMSNumberLabel, edSMSNumber},
                                                    {SMSLangLabel, cbSMSLang},
                                                    {SMSTextLabel, edSMSText}};
    // The four SMS rows take rows 5 to 8, leaving row at 9. The spacer goes in row 9 and the email
    // row in row 10, and row 11 takes the spare height.
    int row = 5;
    for (const auto& [label, field] : smsRows) {
        w->addWidget(label, row, 0);
        w->addWidget(field, row++, 1);
    }
    w->addItem(new QSpacerItem(0, 8), row++, 0);
    cbSendEmail = Make<QCheckBox>(p, "cbSendEmail");
    edEmailTo = Make<QLineEdit>(p, "edEmailTo");
    w->addWidget(cbSendEmail, row, 0);
    w->addWidget(edEmailTo, row++, 1);
    w->setColumnStretch(1, 1);
    w->setRowStretch(row, 1);

    // --- message and buttons
    ErrorLabel = Make<QLabel>(this, "ErrorLabel");
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #d00000;"));
    ErrorLabel->hide();
    auto* buttons = new QHBoxLayout;
    // The message gets stretch 4 against the stretch item's 1, so a shown message takes most of
    // the width.
    buttons->addWidget(ErrorLabel, 4);
    buttons->addStretch(1); // the buttons keep their own width while there is no message
    ApplyBtn = Make<QPushButton>(this, "ApplyBtn");
    CancelBtn = Make<QPushButton>(this, "CancelBtn");
    // Enter presses Apply. Cancel is not auto-default, so focusing it does not take Enter away
    // from Apply.
    ApplyBtn->setDefault(true);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(ApplyBtn);
    buttons->addWidget(CancelBtn);
    top->addLayout(buttons);

    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
    // Cancel closes without reading the controls, so nothing reaches OnApply.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // toggled fires only when the checked state changes, which is why Fill also sets
    // PasswordEdit's enabled state itself.
    connect(cbProgPassword, &QCheckBox::toggled, this, [this] { cbProgPasswordClick(); });
    connect(SaveFolderBtn, &QToolButton::clicked, this, [this] {
        const QString dir =
            QFileDialog::getExistingDirectory(this, SaveFolderLabel->text(), SaveFolder->text());
        // An empty result means the folder dialog was cancelled; the text is left as it was.
        if (!dir.isEmpty())
            SaveFolder->setText(QDir::toNativeSeparators(dir) + QLatin1Char('/'));
    });
    connect(PlayWAVBtn, &QToolButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, cbPlayWAV->text(), fnePlayWAV->text(),
                                         QStringLiteral("Sound files (*.wav *.ogg *.mp3);;All files (*)"));
        // An empty result means the file dialog was cancelled; the old file name stays.
        if (!file.isEmpty())
            fnePlayWAV->setText(file);
    });
}

// Fill calls this again before TranslateForm, so captions translated for an earlier language
// return to English before the new language is applied.
void TQuelmOptionsForm::SetCaptions() {
    setWindowTitle(QStringLiteral("Quelm Options"));
    OptionsPageControl->setTabText(0, QStringLiteral("General"));
    OptionsPageControl->setTabText(1, QStringLiteral("On Warning Reaction"));
    ApplyBtn->setText(QStringLiteral("Apply"));
    CancelBtn->setText(QStringLiteral("Cancel"));
    LangFilesLabel->setText(QStringLiteral("Program interface language"));
    SkinLabel->setText(QStringLiteral("Program interface skin"));
    cbProgPassword->setText(QStringLiteral("Program password"));
    SaveFolderLabel->setText(QStringLiteral("Save records folder:"));
    StartAlgLabel->setText(QStringLiteral("Start algorithm:"));
    ManualRadioButton->setText(QStringLiteral("manual"));
    AutoRadioButton->setText(QStringLiteral("automatic"));
    cbShowRTVideo->setText(QStringLiteral("Show realtime video"));
    RTVideoNoteLabel->setText(QStringLiteral("(that will slow down your computer)"));
    MinVidLengthLabel->setText(QStringLiteral("Minimal video record length (in seconds):"));
    cbUseExtDetectors->setText(QStringLiteral("Use external detectors"));
    EmailGroupBox->setTitle(QStringLiteral("Email"));
    EmailServerLabel->setText(QStringLiteral("Email server"));
    EmailPortLabel->setText(QStringLiteral("Port"));
    EmailFromLabel->setText(QStringLiteral("Email from"));
    EmailUserNameLabel->setText(QStringLiteral("UserName"));
    EmailPassLabel->setText(QStringLiteral("Email pass"));
    EmailSecurityLabel->setText(QStringLiteral("Security"));
    cbShowAlerts->setText(QStringLiteral("Show alert window"));
    cbPlayWAV->setText(QStringLiteral("Play WAV file"));
    cbSendSMS->setText(QStringLiteral("Send SMS to mobile phone"));
    PhoneComPortLabel->setText(QStringLiteral("Modem port"));
    SMSNumberLabel->setText(QStringLiteral("Phone number"));
    SMSLangLabel->setText(QStringLiteral("SMS language"));
    SMSTextLabel->setText(QStringLiteral("Message text"));
    cbSendEmail->setText(QStringLiteral("Send Email to"));
}

void TQuelmOptionsForm::FormCreate() {
    // Falls back to an empty port list when the lister has been replaced by an empty one.
    FillPortList(PortLister() ? PortLister()() : QList<SerialPortEntry>());
    OptionsPageControl->setCurrentIndex(0);
    // Cleared first so that the theme names are never listed twice.
    SkinComboBox->clear();
    SkinComboBox->addItems(ThemeNames());
}

void TQuelmOptionsForm::cbProgPasswordClick() {
    PasswordEdit->setEnabled(cbProgPassword->isChecked());
}

// Each item shows the name, plus the description when there is one, and carries the device
// location as data. Values stores that location as PhoneDevice, and Fill finds it again with
// findData.
void TQuelmOptionsForm::FillPortList(const QList<SerialPortEntry>& ports) {
    cbPhoneComPort->clear();
    for (const SerialPortEntry& port : ports) {
        const QString text = port.description.isEmpty()
                                 ? port.name
                                 : QStringLiteral("%1 (%2)").arg(port.name, port.description);
        cbPhoneComPort->addItem(text, port.location);
    }
    // Index -1 when there are no ports, so Values stores an empty PhoneDevice.
    cbPhoneComPort->setCurrentIndex(ports.isEmpty() ? -1 : 0);
}

void TQuelmOptionsForm::Fill(const ProgramSettings& settings, int minVidLength, const QString& theme) {
    // Kept so that Values can start from these settings and carry over those the dialog does not
    // show.
    FFilled = settings;
    SetCaptions();
    TranslateForm(this, settings.LangFile);
    // Clears the message and field mark left by the previous opening.
    ShowError(QString(), nullptr);

    cbLangFiles->clear();
    cbLangFiles->addItem(QString::fromLatin1(kDefaultLanguage));
    cbLangFiles->addItems(LangFileNames());
    // The default language is item 0, so a LangFile that is not listed (findText gives -1) selects
    // the default.
    cbLangFiles->setCurrentIndex(std::max(0, cbLangFiles->findText(settings.LangFile)));
    // A theme that is not listed falls back to the first theme name.
    SkinComboBox->setCurrentIndex(std::max(0, SkinComboBox->findText(ThemeFor(theme))));
    cbProgPassword->setChecked(settings.UsePass);
    PasswordEdit->setEnabled(settings.UsePass);
    SaveFolder->setText(settings.savefolder);
    // Auto is checked first so that one button is always checked. When manual is true, checking
    // Manual unchecks Auto. When it is false, Manual is already unchecked because Auto is.
    AutoRadioButton->setChecked(true);
    ManualRadioButton->setChecked(settings.manual);
    cbShowRTVideo->setChecked(settings.rtvideo);
    cbUseExtDetectors->setChecked(settings.UseExtDets);
    EdMinVidLength->setText(QString::number(minVidLength));
    cbShowAlerts->setChecked(settings.showalerts);
    cbPlayWAV->setChecked(settings.PlayWAV);
    fnePlayWAV->setText(settings.PlayWAVFileName);
    cbSendSMS->setChecked(settings.SendSMS);
    // The ports of this moment: a modem plugged in after the start is listed too.
    FillPortList(PortLister() ? PortLister()() : QList<SerialPortEntry>());
    const int port = cbPhoneComPort->findData(PhonePortDevice(settings));
    // If the stored device is not connected now, the first listed port is selected, or none when
    // there are no ports.
    cbPhoneComPort->setCurrentIndex(port >= 0 ? port : (cbPhoneComPort->count() > 0 ? 0 : -1));
    edSMSNumber->setText(settings.PhoneNumber);
    // Any nonzero PhoneLang shows as EN.
    cbSMSLang->setCurrentIndex(settings.PhoneLang != 0 ? 1 : 0);
    edSMSText->setText(settings.SMSText);
    cbSendEmail->setChecked(settings.SendEmail);
    edEmailTo->setText(settings.EmailTo);
    edEmailServer->setText(settings.EmailServer);
    edEmailPort->setText(QString::number(settings.EmailPort));
    edEmailFrom->setText(settings.EmailFrom);
    edEmailUserName->setText(settings.EmailUserName);
    edEmailPass->setText(settings.EmailPass);
    cbEmailSecurity->setCurrentIndex(settings.EmailSecurity <= 2 ? settings.EmailSecurity : 0);
    // Every opening starts on the General page.
    OptionsPageControl->setCurrentIndex(0);
}

LoadedSettings TQuelmOptionsForm::Values(QString* error) {
    LoadedSettings out;
    ProgramSettings& s = out.Settings;
    // Starts from the settings Fill was given, so fields without a control, and the stored
    // password hash when it is unchanged, are carried over.
    s = FFilled;
    QString problem;
    QLineEdit* wrong = nullptr;
    bool ok = false;
    // The text is trimmed, so " 30 " is accepted. Empty or "30s" fails to parse. "0" parses but is
    // below MinRecordLength, so it is reported.
    const int length = EdMinVidLength->text().trimmed().toInt(&ok);
    if (!ok || length < MinRecordLength || length > MaxRecordLength) {
        problem = QStringLiteral("Record length: a whole number of seconds from %1 to %2.")
                      .arg(MinRecordLength)
                      .arg(MaxRecordLength);
        wrong = EdMinVidLength;
    }
    const int port = edEmailPort->text().trimmed().toInt(&ok);
    // The port is judged only when the length passed, so just the first problem is reported. ok is
    // reused here and now refers to the port.
    if (problem.isEmpty() && (!ok || port < 1 || port > 65535)) {
        problem = QStringLiteral("Email port: a whole number from 1 to 65535.");
        wrong = edEmailPort;
    }
    // The values are still collected below when a problem is found; ApplyBtnClick then discards
    // them. A failed parse leaves length or port at 0.
    if (error)
        *error = problem;
    // ApplyBtnClick passes this field to ShowError to mark it and give it the focus.
    FWrongField = wrong;

    s.savefolder = SaveFolder->text();
    s.manual = ManualRadioButton->isChecked();
    s.rtvideo = cbShowRTVideo->isChecked();
    out.MinVidLength = length;
    s.UseExtDets = cbUseExtDetectors->isChecked();
    s.showalerts = cbShowAlerts->isChecked();
    s.PlayWAV = cbPlayWAV->isChecked();
    s.PlayWAVFileName = fnePlayWAV->text();
    s.SendSMS = cbSendSMS->isChecked();
    s.PhoneDevice =
        cbPhoneComPort->currentIndex() >= 0 ? cbPhoneComPort->currentData().toString() : QString();
    s.PhoneComPort = ComPortNumber(s.PhoneDevice);
    s.PhoneNumber = edSMSNumber->text();
    // std::max turns index -1, meaning no selection, into 0 rather than letting the uint8 cast
    // wrap it to 255.
    s.PhoneLang = static_cast<std::uint8_t>(std::max(0, cbSMSLang->currentIndex()));
    s.SMSText = edSMSText->text();
    s.SendEmail = cbSendEmail->isChecked();
    s.EmailTo = edEmailTo->text();
    s.EmailServer = edEmailServer->text();
    s.EmailPort = port;
    s.EmailFrom = edEmailFrom->text();
    s.EmailPass = edEmailPass->text();
    s.EmailUserName = edEmailUserName->text();
    s.EmailSecurity = static_cast<std::uint8_t>(std::max(0, cbEmailSecurity->currentIndex()));
    // Choosing the first item stores the default language's name.
    s.LangFile = cbLangFiles->currentText();
    out.Skin = SkinComboBox->currentText();
    // The password: a new hash when checked with a text, off when unchecked, else as it was.
    ApplyPasswordRules(s, cbProgPassword->isChecked(), PasswordEdit->text());
    return out;
}

void TQuelmOptionsForm::ApplyBtnClick() {
    QString error;
    const LoadedSettings settings = Values(&error);
    if (!error.isEmpty()) {
        ShowError(error, FWrongField);
        return;
    }
    // Without an OnApply handler the error stays empty and the dialog closes without storing
    // anything.
    if (OnApply)
        error = OnApply(settings);
    if (!error.isEmpty()) {
        ShowError(error, nullptr);
        return;
    }
    ShowError(QString(), nullptr);
    // Fill never sets PasswordEdit's text, so it is cleared here to keep a typed password from
    // showing at the next opening.
    PasswordEdit->clear();
    accept();
}

void TQuelmOptionsForm::ShowError(const QString& text, QLineEdit* field) {
    // Both checked fields are reset on every call, so a mark from an earlier failure goes away; a
    // null field clears both marks.
    for (QLineEdit* edit : {EdMinVidLength, edEmailPort})
        edit->setStyleSheet(edit == field ? QString::fromLatin1(kMarkedField) : QString());
    if (field) {
        // Both checked fields are on the General page, so that page is shown before the field gets
        // the focus.
        OptionsPageControl->setCurrentWidget(GeneralTabSheet);
        field->setFocus();
        field->selectAll();
    }
    ErrorLabel->setText(text);
    // Hidden when there is no message, so the stretch item keeps the buttons at the right.
    ErrorLabel->setVisible(!text.isEmpty());
}

} // namespace quelm
