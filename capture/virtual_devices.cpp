/*
 * Turns source descriptions from environment variables into GStreamer devices served by an
 * in-process device provider. ConfiguredDevices reads the variables into entries. NewVirtualDevice
 * parses each description once to probe its caps, then wraps it in a device whose create_element
 * parses it again into a fresh source bin for every caller. The provider's probe lists every
 * entry, and SyncVirtualDevices later compares the running provider's devices with the variables,
 * keeping the leading run that still matches and re-adding the rest. EnsureInit must run first:
 * SyncVirtualDevices does nothing until the device monitor has created a provider instance.
 */
#include "capture/virtual_devices.h"
#include "capture/gst_handle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Modes a virtual device offers when its description leaves the format open (a bare test source).
constexpr const char* DefaultVideoCaps = "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1;"
                                         "video/x-raw,format=BGR,width=640,height=480,framerate=30/1;"
                                         "video/x-raw,format=I420,width=640,height=480,framerate=30/1;"
                                         "video/x-raw,format=YUY2,width=320,height=240,framerate=30/1;"
                                         "video/x-raw,format=YUY2,width=160,height=120,framerate=15/1";
constexpr const char* DefaultAudioCaps = "audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=2;"
                                         "audio/x-raw,format=S16LE,layout=interleaved,rate=22050,channels=1;"
                                         "audio/x-raw,format=S16LE,layout=interleaved,rate=8000,channels=1";

// GObject instance struct; the parent comes first, so a GstDevice pointer to one of these can be
// cast to it. The device owns description, which finalize frees.
struct QuelmVirtualDevice {
    GstDevice parent;
    gchar* description;
    gint order; // position among the configured devices, for listing them in the configured order
};
struct QuelmVirtualDeviceClass {
    GstDeviceClass parent_class;
};

struct QuelmVirtualProvider {
    GstDeviceProvider parent;
};
struct QuelmVirtualProviderClass {
    GstDeviceProviderClass parent_class;
};

GType quelm_virtual_device_get_type();
GType quelm_virtual_provider_get_type();

// Also defines quelm_virtual_device_parent_class, which VirtualDeviceFinalize chains up to.
G_DEFINE_TYPE(QuelmVirtualDevice, quelm_virtual_device, GST_TYPE_DEVICE)
G_DEFINE_TYPE(QuelmVirtualProvider, quelm_virtual_provider, GST_TYPE_DEVICE_PROVIDER)

// Builds a virtual device's source bin. A description that ends in a caps filter
// ("videotestsrc ! video/x-raw,width=320") is not a complete launch line on its own: the filter needs an
// element after it, so such a description is tried again with a pass-through element appended.
GstElement* ParseSourceBin(const char* description, GError** error) {
    // The TRUE ghosts the bin's unlinked source pad as "src", which ProbeCaps looks up by that
    // name.
    GstElement* bin =
        gst_parse_bin_from_description_full(description, TRUE, nullptr, GST_PARSE_FLAG_NONE, error);
    // Only an unknown-element error triggers the retry; any other error is returned with whatever
    // bin the parse produced.
    if (*error && g_error_matches(*error, GST_PARSE_ERROR, GST_PARSE_ERROR_NO_SUCH_ELEMENT)) {
        if (bin)
            gst_object_unref(gst_object_ref_sink(bin));
        GError* retryError = nullptr;
        // identity passes buffers through unchanged, so the appended element changes nothing but
        // gives the caps filter its downstream element.
        const QByteArray completed = QByteArray(description) + " ! identity silent=true";
        GstElement* retry = gst_parse_bin_from_description_full(completed.constData(), TRUE, nullptr,
                                                                GST_PARSE_FLAG_NONE, &retryError);
        // On success the first error is cleared, so the caller sees a clean parse of the completed
        // description.
        if (!retryError) {
            g_clear_error(error);
            return retry;
        }
        if (retry)
            gst_object_unref(gst_object_ref_sink(retry));
        g_clear_error(&retryError);
        // When the retry also fails, its own error is dropped and the first error stays in *error,
        // so the message names the description as it was written.
        return nullptr;
    }
    return bin;
}

// create_element for virtual devices: each call parses the description into a new bin, so every
// caller gets its own source. Returns null on a parse error, printing the message to both the
// debug log and stderr.
GstElement* VirtualCreateElement(GstDevice* device, const gchar* name) {
    auto* self = reinterpret_cast<QuelmVirtualDevice*>(device);
    GError* error = nullptr;
    GstElement* bin = ParseSourceBin(self->description, &error);
    // A bin that came with an error may be partial; it is sunk and released instead of returned.
    if (error) {
        GST_WARNING("virtual device \"%s\": %s", self->description, error->message);
        g_printerr("virtual device \"%s\": %s\n", self->description, error->message);
        g_clear_error(&error);
        if (bin)
            gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    // A null name keeps the name the parser chose.
    if (bin && name)
        gst_object_set_name(GST_OBJECT(bin), name);
    return bin;
}

void VirtualDeviceFinalize(GObject* object) {
    g_free(reinterpret_cast<QuelmVirtualDevice*>(object)->description);
    G_OBJECT_CLASS(quelm_virtual_device_parent_class)->finalize(object);
}

// The two virtual methods a virtual device overrides: building its element and freeing its
// description.
void quelm_virtual_device_class_init(QuelmVirtualDeviceClass* klass) {
    GST_DEVICE_CLASS(klass)->create_element = VirtualCreateElement;
    G_OBJECT_CLASS(klass)->finalize = VirtualDeviceFinalize;
}
// NewVirtualDevice fills both fields right after construction.
void quelm_virtual_device_init(QuelmVirtualDevice* self) {
    self->description = nullptr;
    self->order = 0;
}

// The caps a description's source really offers, narrowed to the default modes when it leaves the
// format open.
GstCaps* ProbeCaps(const QByteArray& description, bool video) {
    // Returns a caps reference the caller owns. A description that fails to parse still gets the
    // default modes, so the device can be listed.
    GError* error = nullptr;
    GstElement* bin = ParseSourceBin(description.constData(), &error);
    // Created before the parse check because every path either returns it or intersects with it.
    GstCaps* defaults = gst_caps_from_string(video ? DefaultVideoCaps : DefaultAudioCaps);
    if (error || !bin) {
        g_clear_error(&error);
        if (bin)
            gst_object_unref(gst_object_ref_sink(bin));
        return defaults;
    }
    // Takes ownership of the floating bin so that the single unref below destroys it.
    gst_object_ref_sink(bin);
    GstCaps* result = defaults;
    // Without a ghosted source pad the defaults stand.
    if (GstPad* pad = gst_element_get_static_pad(bin, "src")) {
        GstCaps* offered = gst_pad_query_caps(pad, nullptr);
        // A source whose format is a property (appsrc) answers the query with anything before it runs.
        if (gst_caps_is_any(offered)) {
            // Only the first source element is asked, and only when it has a "caps" property of
            // caps type; a specific value there replaces the ANY answer.
            GstIterator* it = gst_bin_iterate_sources(GST_BIN(bin));
            GValue item = G_VALUE_INIT;
            if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                GObject* source = G_OBJECT(g_value_get_object(&item));
                GParamSpec* pspec = g_object_class_find_property(G_OBJECT_GET_CLASS(source), "caps");
                GstCaps* own = nullptr;
                if (pspec && pspec->value_type == GST_TYPE_CAPS)
                    g_object_get(source, "caps", &own, nullptr);
                if (own && !gst_caps_is_any(own)) {
                    gst_caps_unref(offered);
                    offered = own;
                } else if (own) {
                    gst_caps_unref(own);
                }
            }
            g_value_unset(&item);
            gst_iterator_free(it);
        }
        // INTERSECT_FIRST keeps the order of the default list, so a source that allows several
        // modes advertises them in the default order, YUY2 640x480 first for video.
        GstCaps* both = gst_caps_intersect_full(defaults, offered, GST_CAPS_INTERSECT_FIRST);
        // A source whose fixed format matches none of the defaults, such as a 1280x720 caps
        // filter, keeps exactly what it offers instead of advertising nothing.
        if (gst_caps_is_empty(both)) {
            gst_caps_unref(both);
            gst_caps_unref(defaults);
            result = offered;
        } else {
            gst_caps_unref(offered);
            gst_caps_unref(defaults);
            result = both;
        }
        gst_object_unref(pad);
    }
    gst_object_unref(bin);
    return result;
}

// One configured device: its display name, its source description, and whether it is a camera
// (true) or a microphone.
struct VirtualEntry {
    QByteArray Name;
    QByteArray Description;
    bool Video;
};

// The configured devices, cameras first, in the order the variables list them.
std::vector<VirtualEntry> ConfiguredDevices() {
    std::vector<VirtualEntry> result;
    for (const auto& [variable, video] :
         {std::pair{"QUELM_VIRTUAL_CAMERAS", true}, std::pair{"QUELM_VIRTUAL_MICROPHONES", false}}) {
        // Empty pieces, such as those from a trailing ";", are skipped.
        const QStringList entries = qEnvironmentVariable(variable).split(';', Qt::SkipEmptyParts);
        for (const QString& entry : entries) {
            // Splits at the first '=', so the description may hold more: "Cam=videotestsrc
            // pattern=ball" gives the name "Cam". An entry without '=' or with an empty name is
            // skipped.
            const int eq = entry.indexOf('=');
            if (eq <= 0)
                continue;
            // Only the description is trimmed: "Cam =videotestsrc" keeps the name "Cam " with its
            // blank, which Matches then compares exactly. An entry with a blank description is
            // skipped.
            QByteArray description = entry.mid(eq + 1).trimmed().toUtf8();
            if (!description.isEmpty())
                result.push_back({entry.left(eq).toUtf8(), std::move(description), video});
        }
    }
    return result;
}

// order is the zero-based index in the configured list. Returns a device the caller owns one full
// reference to.
GstDevice* NewVirtualDevice(const VirtualEntry& entry, int order) {
    GstCaps* caps = ProbeCaps(entry.Description, entry.Video);
    // Its place among the configured devices stands for a device path: "virtual:2" is the second.
    const QByteArray path = "virtual:" + QByteArray::number(order + 1);
    // The properties carry the description and the one-based path that device monitor users can
    // read.
    GstStructure* props =
        gst_structure_new("quelm-virtual-device", "description", G_TYPE_STRING, entry.Description.constData(),
                          "device.path", G_TYPE_STRING, path.constData(), nullptr);
    // The probed caps and the class decide how monitors filter the device; "Video/Source" or
    // "Audio/Source" follows entry.Video.
    auto* device = static_cast<QuelmVirtualDevice*>(g_object_new(
        quelm_virtual_device_get_type(), "display-name", entry.Name.constData(), "device-class",
        entry.Video ? "Video/Source" : "Audio/Source", "caps", caps, "properties", props, nullptr));
    device->description = g_strdup(entry.Description.constData());
    device->order = order;
    gst_caps_unref(caps);
    gst_structure_free(props);
    // Sinking the floating reference gives the caller a full reference to hand over or release.
    return GST_DEVICE(gst_object_ref_sink(device));
}

// Whether an existing device still stands for entry: same display name, same description, same
// class. The position is checked by the caller.
bool Matches(GstDevice* device, const VirtualEntry& entry) {
    auto* self = reinterpret_cast<QuelmVirtualDevice*>(device);
    quelm::gst::GStr name{gst_device_get_display_name(device)};
    return std::strcmp(name.c_str(), entry.Name.constData()) == 0 &&
           std::strcmp(self->description ? self->description : "", entry.Description.constData()) == 0 &&
           gst_device_has_classes(device, entry.Video ? "Video/Source" : "Audio/Source");
}

// The provider instance the device monitor runs; null until one exists.
GstDeviceProvider* TheProvider = nullptr;

// Called by the device monitor when it starts the provider: the variables as they are at that
// moment, in configured order, each device's reference passing to the returned list.
GList* VirtualProbe(GstDeviceProvider*) {
    GList* devices = nullptr;
    int order = 0;
    for (const VirtualEntry& entry : ConfiguredDevices())
        devices = g_list_append(devices, NewVirtualDevice(entry, order++));
    return devices;
}

// Only probe is overridden, so the provider offers a fixed list that SyncVirtualDevices changes
// with explicit add and remove calls.
void quelm_virtual_provider_class_init(QuelmVirtualProviderClass* klass) {
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = VirtualProbe;
    gst_device_provider_class_set_static_metadata(provider, "Quelm virtual devices", "Source/Video/Audio",
                                                  "Cameras and microphones built from source descriptions",
                                                  "Quelm");
}
// Each new instance overwrites the pointer, so it refers to the most recently created provider.
void quelm_virtual_provider_init(QuelmVirtualProvider* self) {
    TheProvider = GST_DEVICE_PROVIDER(self);
}

// PRIMARY rank places this provider among those a device monitor picks up.
gboolean PluginInit(GstPlugin* plugin) {
    return gst_device_provider_register(plugin, "quelmvirtualdeviceprovider", GST_RANK_PRIMARY,
                                        quelm_virtual_provider_get_type());
}

} // namespace

namespace quelm::gst {

// The function-local static makes the registration happen on the first call only, even when
// several threads call at once.
void RegisterVirtualDeviceProvider() {
    static const bool registered = gst_plugin_register_static(
        GST_VERSION_MAJOR, GST_VERSION_MINOR, "quelmvirtual", "Virtual capture devices of Quelm", PluginInit,
        "0.1", "LGPL", "quelm", "quelm", "https://quelm.invalid/");
    (void)registered;
}

// Example: listed A, B, C and wanted A, X, C give same = 1, so B and C are removed and X and C are
// added as new devices at positions 1 and 2.
void SyncVirtualDevices() {
    if (!TheProvider)
        return;
    const std::vector<VirtualEntry> wanted = ConfiguredDevices();
    // The returned list holds a reference to each device, which keeps the pointers in listed alive
    // until the list is freed at the end.
    GList* current = gst_device_provider_get_devices(TheProvider);
    std::vector<GstDevice*> listed;
    for (GList* l = current; l; l = l->next)
        if (IsVirtualDevice(GST_DEVICE(l->data)))
            listed.push_back(GST_DEVICE(l->data));
    // Sorted by configured position so that listed[i] can be compared with wanted[i].
    std::sort(listed.begin(), listed.end(),
              [](GstDevice* a, GstDevice* b) { return VirtualDeviceOrder(a) < VirtualDeviceOrder(b); });
    // Devices that still match their configured place stay (their identity is kept); the rest leave and
    // the remaining entries come anew, each change announced on the provider's bus like a hot-plug.
    std::size_t same = 0;
    // The position check also catches a device whose entry stayed the same but moved, since its
    // stored order no longer equals its index.
    while (same < listed.size() && same < wanted.size() && Matches(listed[same], wanted[same]) &&
           VirtualDeviceOrder(listed[same]) == static_cast<int>(same))
        ++same;
    // Removal happens before addition, so a monitor never sees two devices at one position.
    for (std::size_t i = same; i < listed.size(); ++i)
        gst_device_provider_device_remove(TheProvider, listed[i]);
    // New devices take their index as order, which keeps the order check above valid for the next
    // sync.
    for (std::size_t i = same; i < wanted.size(); ++i) {
        GstDevice* device = NewVirtualDevice(wanted[i], static_cast<int>(i));
        gst_device_provider_device_add(TheProvider, device);
        gst_object_unref(device);
    }
    // Releases the references taken by gst_device_provider_get_devices, only after the last use of
    // listed.
    g_list_free_full(current, gst_object_unref);
}

// -1 for null and for devices of other providers, which sort before every virtual device.
int VirtualDeviceOrder(GstDevice* device) {
    return IsVirtualDevice(device) ? reinterpret_cast<QuelmVirtualDevice*>(device)->order : -1;
}

// The type check, not the provider or class name, decides, so null and any other GstDevice give
// false.
bool IsVirtualDevice(GstDevice* device) {
    return device && G_TYPE_CHECK_INSTANCE_TYPE(device, quelm_virtual_device_get_type());
}

// The function-local static runs the lambda at most once. gst_init is skipped when the application
// has already initialized GStreamer, and registration always follows it.
void EnsureInit() {
    static const bool done = [] {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        RegisterVirtualDeviceProvider();
        return true;
    }();
    (void)done;
}

} // namespace quelm::gst
