// The "Camera Setup" dialog on a configuration: the fill (exact selections, compressor boxes), the
// enabling rules, More/Less, Apply and Cancel, and its documentation pictures.
#include "capture/graph_config.h"
#include "support/framed_picture.h"
#include "support/temp_dir.h"
#include "ui/graph_config_form.h"
#include "ui/spin_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace quelm;

const TCaptureDeviceNames kDevices{
    {"Desk (2)", "Desk", "Door"}, {"Mic", "Line In"}, {"Motion JPEG", "Theora"}, {"MP3", "Vorbis"}};

TGraphConfig FullConfig() {
    TGraphConfig c;
    c.VCapSource = "Door";
    c.ACapSource = "Line In";
    c.VComp = "Theora";
    c.AComp = "Vorbis";
    c.VCapMode.Width = 320;
    c.VCapMode.Height = 240;
    c.VCapMode.BitCount = 16;
    c.ACapMode.SampleRate = 8000;
    c.VCompState = "state";
    c.WantCapture = true;
    c.WantPreview = true;
    c.WantBitmaps = false;
    c.WantAudio = true;
    c.WantDVAudio = true;
    c.WantAudioPreview = false;
    c.PixelFormat = TPixelFormat::pf8bit;
    c.DVResolution = TDVResolution::dvrHalf;
    c.CaptureFileName = "/var/tmp/clip.avi";
    c.UseTempFile = true;
    c.TempCaptureFileName = "/var/tmp/temp1.avi";
    c.DoPreallocFile = true;
    c.PreallocFileSize = 7;
    return c;
}

// The expected result is the input with both capture modes reset and VCompState cleared, so
// StoreConfig writes back every other field unchanged, including those with no visible control.
TEST(GraphConfigForm, ApplyClearsTheModesAndKeepsEverythingTheDialogShowsOrCarries) {
    const TGraphConfig in = FullConfig();
    TFGraphConfig form(kDevices);
    form.LoadConfig(in);
    EXPECT_EQ(form.cbVSources->currentText(), "Door");
    EXPECT_EQ(form.cbPixelFormat->currentText(), "pf8bit");
    EXPECT_EQ(form.cbDVResolution->currentText(), "Half");
    EXPECT_EQ(form.feTempFile->text(), in.TempCaptureFileName);
    EXPECT_TRUE(form.cbVComp->isChecked());
    EXPECT_TRUE(form.cbAComp->isChecked());

    // Because out starts as a copy of the input, this equality would also pass for fields
    // StoreConfig leaves alone; the next test stores into a fresh config to catch those.
    TGraphConfig out = in;
    form.StoreConfig(out);
    TGraphConfig expected = in;
    expected.VCapMode = {};
    expected.ACapMode = {};
    expected.VCompState.clear();
    EXPECT_EQ(out, expected);
}

// Each case changes one field of FullConfig, then checks both what the form selects and what it
// stores.
TEST(GraphConfigForm, NamesMatchExactlyAndWhatIsGoneIsStoredEmpty) {
    struct Case {
        const char* what;
        std::function<void(TGraphConfig&)> set;
        std::function<void(const TFGraphConfig&, const TGraphConfig& stored)> check;
    };
    const std::vector<Case> cases = {
        {"a video device of another case", [](TGraphConfig& c) { c.VCapSource = "desk"; },
         [](const TFGraphConfig& f, const TGraphConfig& s) {
             // "desk" differs from "Desk" only in case, so nothing is selected (index -1) and the
             // stored source is empty.
             EXPECT_EQ(f.cbVSources->currentIndex(), -1);
             EXPECT_EQ(s.VCapSource, "");
         }},
        {"the name itself beside its numbered twin", [](TGraphConfig& c) { c.VCapSource = "Desk"; },
         [](const TFGraphConfig& f, const TGraphConfig& s) {
             // An exact match picks index 1, not "Desk (2)" at index 0, which begins with the same
             // name.
             EXPECT_EQ(f.cbVSources->currentIndex(), 1);
             EXPECT_EQ(s.VCapSource, "Desk");
         }},
        {"an audio device that is gone", [](TGraphConfig& c) { c.ACapSource = "USB Mic"; },
         [](const TFGraphConfig& f, const TGraphConfig& s) {
             EXPECT_EQ(f.cbASources->currentIndex(), -1);
             EXPECT_EQ(s.ACapSource, "");
         }},
        {"a video compressor that is gone", [](TGraphConfig& c) { c.VComp = "Cinepak"; },
         [](const TFGraphConfig& f, const TGraphConfig& s) {
             // A compressor missing from the list unchecks its box and disables its list; the
             // audio compressor is untouched.
             EXPECT_FALSE(f.cbVComp->isChecked());
             EXPECT_FALSE(f.cbVComps->isEnabled());
             EXPECT_EQ(s.VComp, "");
             EXPECT_EQ(s.AComp, "Vorbis");
         }},
        {"no audio compressor", [](TGraphConfig& c) { c.AComp.clear(); },
         [](const TFGraphConfig& f, const TGraphConfig& s) {
             EXPECT_FALSE(f.cbAComp->isChecked());
             EXPECT_EQ(s.AComp, "");
             EXPECT_EQ(s.VComp, "Theora");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGraphConfig in = FullConfig();
        c.set(in);
        TFGraphConfig form(kDevices);
        form.LoadConfig(in);
        // A default config here means every stored value comes from the form alone.
        TGraphConfig out;
        form.StoreConfig(out);
        c.check(form, out);
    }

    // A compressor chosen while its box is unchecked is not stored.
    TFGraphConfig form(kDevices);
    form.LoadConfig(FullConfig());
    // The click unchecks the box that LoadConfig checked for "Theora"; the list still selects
    // Theora, yet nothing is stored.
    form.cbVComp->click();
    TGraphConfig out;
    form.StoreConfig(out);
    EXPECT_EQ(out.VComp, "");

    // Lists without a selection give the defaults.
    form.cbDVResolution->setCurrentIndex(-1);
    form.cbPixelFormat->setCurrentIndex(-1);
    form.StoreConfig(out);
    // An empty selection stores dvrFull and pf24bit, which differ from the dvrHalf and pf8bit in
    // FullConfig.
    EXPECT_EQ(out.DVResolution, TDVResolution::dvrFull);
    EXPECT_EQ(out.PixelFormat, TPixelFormat::pf24bit);
}

TEST(GraphConfigForm, EnablingRulesFollowTheClicks) {
    TGraphConfig in = FullConfig();
    in.UseTempFile = false;
    in.DoPreallocFile = false;
    // "gone" is not an audio compressor, so after the fill cbAComp is unchecked and cbAComps
    // disabled.
    in.AComp = "gone";
    TFGraphConfig form(kDevices);
    form.LoadConfig(in);

    const std::vector<std::pair<QWidget*, const char*>> controls = {
        {form.cbWantBitmaps, "cbWantBitmaps"},
        {form.cbWantAudioPreview, "cbWantAudioPreview"},
        {form.feCaptureFile, "feCaptureFile"},
        {form.cbDoPreallocCaptureFile, "cbDoPreallocCaptureFile"},
        {form.cbUseTempFile, "cbUseTempFile"},
        {form.cbVComps, "cbVComps"},
        {form.cbVComp, "cbVComp"},
        {form.cbAComps, "cbAComps"},
        {form.cbAComp, "cbAComp"},
        {form.cbASources, "cbASources"},
        {form.feTempFile, "feTempFile"},
        {form.sePreallocSize, "sePreallocSize"},
    };
    // Names come out in the order of controls, so the check after the fill compares order as well;
    // the loop below sorts both sides and compares only the set.
    auto enabled = [&] {
        QStringList names;
        for (const auto& [w, name] : controls)
            if (w->isEnabled())
                names << name;
        return names.join(' ');
    };
    EXPECT_EQ(enabled(),
              "cbWantBitmaps cbWantAudioPreview feCaptureFile cbDoPreallocCaptureFile cbUseTempFile "
              "cbVComps cbVComp cbAComp cbASources")
        << "after the fill";

    // The steps are cumulative, each naming the set enabled after that click. For example, turning
    // capture off (step 1) leaves only the bitmap, audio preview and audio source controls.
    // Unchecking cbVComp later (step 5) still disables cbVComps. Turning preview off (step 6)
    // disables cbWantBitmaps and cbWantAudioPreview. Turning audio on again (step 9) therefore
    // brings back the audio lists but not audio preview.
    const std::vector<std::pair<QCheckBox*, const char*>> clicks = {
        {form.cbWantCapture, "cbWantBitmaps cbWantAudioPreview cbASources"},
        // Capture on enables both compressor lists, whatever their boxes say.
        {form.cbWantCapture, "cbWantBitmaps cbWantAudioPreview feCaptureFile cbDoPreallocCaptureFile "
                             "cbUseTempFile cbVComps cbVComp cbAComps cbAComp cbASources"},
        {form.cbAComp, "cbWantBitmaps cbWantAudioPreview feCaptureFile cbDoPreallocCaptureFile cbUseTempFile "
                       "cbVComps cbVComp cbAComps cbAComp cbASources"},
        {form.cbWantAudio, "cbWantBitmaps cbWantAudioPreview feCaptureFile cbDoPreallocCaptureFile "
                           "cbUseTempFile cbVComps cbVComp"},
        {form.cbVComp, "cbWantBitmaps cbWantAudioPreview feCaptureFile cbDoPreallocCaptureFile cbUseTempFile "
                       "cbVComp"},
        {form.cbWantPreview, "feCaptureFile cbDoPreallocCaptureFile cbUseTempFile cbVComp"},
        {form.cbUseTempFile, "feCaptureFile cbDoPreallocCaptureFile cbUseTempFile cbVComp feTempFile"},
        {form.cbDoPreallocCaptureFile,
         "feCaptureFile cbDoPreallocCaptureFile cbUseTempFile cbVComp feTempFile sePreallocSize"},
        {form.cbWantAudio, "feCaptureFile cbDoPreallocCaptureFile cbUseTempFile cbVComp cbAComps cbAComp "
                           "cbASources feTempFile sePreallocSize"},
    };
    // Steps are counted from 1 so the failure message matches the position in clicks.
    int step = 0;
    for (const auto& [box, expected] : clicks) {
        ++step;
        box->click();
        QStringList want = QString(expected).split(' ');
        QStringList got = enabled().split(' ');
        want.sort();
        got.sort();
        EXPECT_EQ(got.join(' ').toStdString(), want.join(' ').toStdString())
            << "step " << step << ": " << box->objectName().toStdString();
    }
}

TEST(GraphConfigForm, MoreAndLessSwitchTheHeight) {
    TFGraphConfig form(kDevices);
    // A default config is enough here; only the layout is checked.
    form.LoadConfig(TGraphConfig{});
    // The form must be shown for its size and the visibility checks below to mean anything.
    form.show();
    EXPECT_EQ(form.size(), QSize(275, 280));
    EXPECT_EQ(form.GradBtn3->text(), "More >>");
    // The controls shown only when expanded start at or below y 280, so the collapsed height cuts
    // them off.
    EXPECT_GE(form.cbPixelFormat->y(), 280) << "the expanded part lies below the collapsed client area";
    form.GradBtn3->click();
    EXPECT_EQ(form.size(), QSize(275, 410));
    EXPECT_EQ(form.GradBtn3->text(), "<< Less");
    EXPECT_EQ(form.GradBtn3->property("Tag").toInt(), 1);
    // Even the lowest control fits inside the expanded height.
    EXPECT_LE(form.sePreallocSize->geometry().bottom(), 410);
    form.GradBtn3->click();
    EXPECT_EQ(form.size(), QSize(275, 280));
    EXPECT_EQ(form.GradBtn3->text(), "More >>");
    // The carried controls stay out of the user's sight.
    for (QWidget* w : std::initializer_list<QWidget*>{form.cbWantPreview, form.cbWantCapture,
                                                      form.cbWantBitmaps, form.cbUseTempFile})
        EXPECT_GE(w->x(), 275) << w->objectName().toStdString();
    EXPECT_FALSE(form.feCaptureFile->isVisible());
    EXPECT_FALSE(form.feTempFile->isVisible());
}

// Runs user(dialog) once the dialog is modal; gives up with a reject after a long bound.
void WhenModal(std::function<void(TFGraphConfig&)> user) {
    // The timer polls every 10 ms and stops after 3000 misses, roughly 30 seconds.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, user, tries = 0]() mutable {
        // The cast yields null for any other modal widget, so polling goes on until this dialog is
        // the modal one.
        auto* form = qobject_cast<TFGraphConfig*>(QApplication::activeModalWidget());
        if (form) {
            poll->stop();
            // deleteLater is used because the timer is being destroyed from inside its own timeout
            // handler; stopping first means user runs at most once.
            poll->deleteLater();
            user(*form);
        } else if (++tries > 3000) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

TEST(GraphConfigForm, ExecuteChangesTheConfigOnlyOnApply) {
    const TGraphConfig in = FullConfig();
    // Both ways of leaving without Apply must leave the config untouched.
    for (const char* leave : {"Cancel", "close box"}) {
        SCOPED_TRACE(leave);
        TGraphConfig c = in;
        // The user changes values before leaving, so an unchanged c proves the edits were
        // discarded.
        WhenModal([leave](TFGraphConfig& f) {
            f.cbWantAudio->click();
            f.cbVSources->setCurrentIndex(0);
            if (QString(leave) == "Cancel")
                f.CancelBtn->click();
            else
                f.close();
        });
        // WhenModal is armed first because Execute blocks in the dialog's modal loop until it
        // closes.
        EXPECT_FALSE(TFGraphConfig::Execute(nullptr, c, kDevices));
        EXPECT_EQ(c, in);
    }
    TGraphConfig c = in;
    WhenModal([](TFGraphConfig& f) {
        EXPECT_EQ(f.windowTitle(), "Camera Setup");
        EXPECT_EQ(f.size(), QSize(275, 280)) << "shown collapsed";
        f.cbVSources->setCurrentIndex(0);
        f.cbWantAudio->click();
        f.ApplyBtn->click();
    });
    EXPECT_TRUE(TFGraphConfig::Execute(nullptr, c, kDevices));
    // Index 0 is "Desk (2)", which differs from the input's "Door".
    EXPECT_EQ(c.VCapSource, "Desk (2)");
    EXPECT_FALSE(c.WantAudio);
    // Apply also clears the video mode here, as in the first test.
    EXPECT_EQ(c.VCapMode, TVCapMode{});
}

TEST(GraphConfigForm, Screenshots) {
    // The sources and compressor are names from kDevices, so the pictures show real selections;
    // audio is off and capture on.
    TGraphConfig c;
    c.VCapSource = "Desk";
    c.ACapSource = "Mic";
    c.WantAudio = false;
    c.WantPreview = true;
    c.WantCapture = true;
    c.VComp = "Motion JPEG";
    TFGraphConfig form(kDevices);
    form.LoadConfig(c);
    form.show();
    auto save = [&](const QImage& shot, const char* name) {
        EXPECT_TRUE(shot.save(test::ScreenshotPath(name), "PNG"));
    };
    // grab() gives the client area only, so the image has the dialog's collapsed size.
    const QImage collapsed = form.grab().toImage();
    EXPECT_EQ(collapsed.size(), QSize(275, 280));
    save(collapsed, "camera-setup.png");
    // Expanding before the second grab gives the 275 x 410 picture.
    form.GradBtn3->click();
    const QImage expanded = form.grab().toImage();
    EXPECT_EQ(expanded.size(), QSize(275, 410));
    save(expanded, "camera-setup-expanded.png");
}

} // namespace
