// A device provider that stands in for another (a media server listing the cameras the kernel's provider
// lists too) hides it: its devices are listed once, through the provider that hides the other.
#include "capture_fixture.h"

#include "capture/gst_handle.h"

#include <gst/gst.h>

namespace {

// GObject instance and class structs for a test device and provider; each holds only its parent as
// its first member, which the GObject type macros need for casting.
struct MirrorDevice {
    GstDevice parent;
};
struct MirrorDeviceClass {
    GstDeviceClass parent_class;
};
struct MirrorProvider {
    GstDeviceProvider parent;
};
struct MirrorProviderClass {
    GstDeviceProviderClass parent_class;
};

// `G_DEFINE_TYPE` builds `mirror_device_get_type` and `mirror_provider_get_type`; they call the
// `_class_init` and `_init` functions defined below.
G_DEFINE_TYPE(MirrorDevice, mirror_device, GST_TYPE_DEVICE)
G_DEFINE_TYPE(MirrorProvider, mirror_provider, GST_TYPE_DEVICE_PROVIDER)

GstElement* MirrorCreateElement(GstDevice*, const gchar* name) {
    // Each device listed by the mirror builds a `videotestsrc` under the name asked for.
    return gst_element_factory_make("videotestsrc", name);
}
void mirror_device_class_init(MirrorDeviceClass* klass) {
    GST_DEVICE_CLASS(klass)->create_element = MirrorCreateElement;
}
void mirror_device_init(MirrorDevice*) {}

// Returns a list of exactly one device; `gst_object_ref_sink` turns the new device's floating
// reference into the one the list holds, and the local caps reference is dropped once the device
// is built.
GList* MirrorProbe(GstDeviceProvider*) {
    GstCaps* caps = gst_caps_from_string("video/x-raw");
    auto* device = g_object_new(mirror_device_get_type(), "display-name", "Mirror Cam", "device-class",
                                "Video/Source", "caps", caps, nullptr);
    gst_caps_unref(caps);
    return g_list_append(nullptr, gst_object_ref_sink(device));
}
void mirror_provider_class_init(MirrorProviderClass* klass) {
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = MirrorProbe;
    gst_device_provider_class_set_static_metadata(provider, "Mirror", "Source/Video",
                                                  "Lists the virtual cameras' stand-in", "Quelm tests");
}
// Set on every instance, so any device monitor that runs this provider hides the virtual-camera
// provider named here.
void mirror_provider_init(MirrorProvider* self) {
    gst_device_provider_hide_provider(GST_DEVICE_PROVIDER(self), "quelmvirtualdeviceprovider");
}

// Registered at primary rank so a device monitor will run it alongside the virtual-camera
// provider.
gboolean MirrorPluginInit(GstPlugin* plugin) {
    return gst_device_provider_register(plugin, "quelmtestmirrorprovider", GST_RANK_PRIMARY,
                                        mirror_provider_get_type());
}

// "Desk" is listed only by the virtual provider, so once the mirror hides it the list should hold
// "Mirror Cam" once and no "Desk".
TEST(CaptureDeviceLists, AProviderHiddenByAnotherRunningProviderListsNothing) {
    quelm::gst::EnsureInit();
    gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "quelmtestmirror", "Test provider",
                               MirrorPluginInit, "0.1", "LGPL", "quelm", "quelm", "https://quelm.invalid/");
    quelm::test::VirtualDevices devices(QString("Desk=%1").arg(quelm::test::LiveCamera));
    quelm::RefreshDeviceLists();
    const QStringList names = quelm::DeviceNames(quelm::VCapDeviceList);
    // The provider registered above is only seen by a device monitor started after registration;
    // without it the checks below would mean nothing.
    if (!names.contains("Mirror Cam"))
        GTEST_SKIP() << "the device monitor started before this test registered its provider; run it alone";
    EXPECT_EQ(names.count("Mirror Cam"), 1);
    EXPECT_FALSE(names.contains("Desk")) << names.join(", ").toStdString();
}

} // namespace
