/*
 * Keeps four process-wide device lists (video sources, audio sources, video compressors, audio
 * compressors) and refills them on demand through AddDeviceEntry, the one naming rule every entry
 * passes through. Sources come from a single GStreamer device monitor started at first use. Its
 * running providers are read anew on each enumeration, while providers that were not started are
 * probed once and their devices kept. Compressors are encoder factories whose source pad caps can
 * meet the matching avimux sink template, minus a fixed list of excluded encoders. Plug and unplug
 * messages reach a bus sync handler on any thread, are posted to the application object,
 * re-enumerate a list only if it was enumerated before, and are then handed to every subscriber.
 */
#include "capture/capture_devices.h"
#include "capture/gst_handle.h"
#include "capture/virtual_devices.h"
#include "core/thread_handover.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace quelm {

// The shared lists that DeviceList returns; only these are flagged in ListEnumerated, so only
// these follow plugs automatically.
TCapDeviceList VCapDeviceList;
TCapDeviceList ACapDeviceList;
TCapDeviceList VCompDeviceList;
TCapDeviceList ACompDeviceList;

// Takes a reference of its own with gst_object_ref, so the caller keeps its own reference; a null
// object gives an empty moniker.
TMoniker::TMoniker(GstObject* object)
    : object_(object ? GST_OBJECT(gst_object_ref(object)) : nullptr) {}
// Copying goes through the pointer constructor, so each copy holds its own reference.
TMoniker::TMoniker(const TMoniker& other)
    : TMoniker(other.object_) {}
// Moving hands the reference over and nulls the source, so the moved-from moniker's destructor
// releases nothing.
TMoniker::TMoniker(TMoniker&& other) noexcept
    : object_(std::exchange(other.object_, nullptr)) {}
// Copy-and-swap: the by-value parameter is built by copy or by move, and the old object leaves
// with it when it is destroyed, which also makes self-assignment harmless.
TMoniker& TMoniker::operator=(TMoniker other) noexcept {
    std::swap(object_, other.object_);
    return *this;
}
// Releases the single reference this moniker holds, if any.
TMoniker::~TMoniker() {
    if (object_)
        gst_object_unref(object_);
}

// AudioCompressor breaks out to the final return, which also serves any value outside the four
// named categories.
TCapDeviceList& DeviceList(TDeviceCategory category) {
    switch (category) {
    case TDeviceCategory::VideoInput:
        return VCapDeviceList;
    case TDeviceCategory::AudioInput:
        return ACapDeviceList;
    case TDeviceCategory::VideoCompressor:
        return VCompDeviceList;
    case TDeviceCategory::AudioCompressor:
        break;
    }
    return ACompDeviceList;
}

// The duplicate count compares the trimmed name with the stored DeviceName of earlier entries. For
// example, with two earlier entries stored as "USB Camera", a third gets n = 3 and becomes "USB
// Camera (/dev/video4)", or "USB Camera (3)" when it has no path.
bool AddDeviceEntry(TCapDeviceList& list, const QString& friendlyName, const TMoniker& moniker,
                    const QString& devicePath) {
    int begin = 0;
    int end = friendlyName.size();
    // Every character with a code of 32 or below (space and control characters) is cut from the
    // front, then from the back.
    while (begin < end && friendlyName.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && friendlyName.at(end - 1).unicode() <= 32)
        --end;
    QString name = friendlyName.mid(begin, end - begin);
    // A name made only of blanks adds nothing and returns false.
    if (name.isEmpty())
        return false;
    const auto n = 1 + std::count_if(list.begin(), list.end(),
                                     [&](const TCapDeviceInfo& e) { return e.DeviceName == name; });
    if (n > 1)
        name += devicePath.isEmpty() ? QString(" (%1)").arg(n) : QString(" (%1)").arg(devicePath);
    // Stores the raw friendly name, the list name and a copy of the moniker, which takes a
    // reference of its own.
    list.push_back({friendlyName, name, moniker});
    return true;
}

namespace {

// Encoders whose caps the AVI multiplexer takes but which fail when they run (fixed frame sizes, missing
// hardware, streams the multiplexer cannot finish).
constexpr std::array<const char*, 7> BrokenEncoders = {
    "avenc_h264_omx", "avenc_mpeg4_omx", "avenc_mpeg1video", "avenc_mpeg2video",
    "avenc_dvvideo",  "avenc_h263",      "openh264enc"};

// A change handler paired with the id returned by SubscribeDeviceChanges, used to find it again on
// unsubscribe.
struct Subscriber {
    int Id;
    TDeviceChangeHandler Handler;
};

// Whether the shared list of each category was enumerated since it was last cleared: an enumerated list
// follows plugs even while it is empty, a list never filled waits for its first use.
std::array<bool, 4> ListEnumerated{};

// Indexes ListEnumerated by the category's underlying value, so the four enum values must stay 0
// to 3.
bool& Enumerated(TDeviceCategory category) {
    return ListEnumerated[static_cast<std::size_t>(category)];
}

// A function-local static, so the vector is built on first use, whatever the order in which
// globals are initialised.
std::vector<Subscriber>& Subscribers() {
    static std::vector<Subscriber> subscribers;
    return subscribers;
}

// GUI thread: the lists follow the change, then every subscriber hears of it.
void DeliverDeviceChange(const gst::Device& device, bool added) {
    // Any device that is not a video source counts as an audio input.
    const bool video = gst_device_has_classes(device.get(), "Video/Source");
    const TDeviceCategory category = video ? TDeviceCategory::VideoInput : TDeviceCategory::AudioInput;
    // Only a list that has already been enumerated is refilled; a list never used stays empty
    // until its first enumeration.
    if (Enumerated(category))
        EnumerateDevices(category, DeviceList(category));
    gst::GStr name{gst_device_get_display_name(device.get())};
    TDeviceChange change{added, category, QString::fromUtf8(name.c_str()).trimmed(), QString(),
                         TMoniker(GST_OBJECT(device.get()))};
    // The match is by object identity, so it works only when the list holds the same GstDevice
    // object that the message carried; if several entries match, the last one wins.
    for (const TCapDeviceInfo& entry : DeviceList(category))
        if (entry.Moniker == change.Moniker)
            change.ListName = entry.DeviceNameInList;
    const std::vector<Subscriber> subscribers = Subscribers(); // a handler may unsubscribe
    // A handler still runs only if its id is subscribed at that moment, so one removed by an
    // earlier handler in this delivery is skipped; handlers added during delivery do not hear this
    // change.
    for (const Subscriber& s : subscribers)
        if (std::any_of(Subscribers().begin(), Subscribers().end(),
                        [&](const Subscriber& t) { return t.Id == s.Id; }))
            s.Handler(change);
}

// Any thread (a provider's own, or the GUI thread for the virtual devices): hands the change over.
GstBusSyncReply MonitorBusSync(GstBus*, GstMessage* message, gpointer) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    // Only arrivals and removals are forwarded, and only while an application object exists,
    // because delivery is posted to it.
    if ((type == GST_MESSAGE_DEVICE_ADDED || type == GST_MESSAGE_DEVICE_REMOVED) &&
        QCoreApplication::instance()) {
        GstDevice* raw = nullptr;
        if (type == GST_MESSAGE_DEVICE_ADDED)
            gst_message_parse_device_added(message, &raw);
        else
            gst_message_parse_device_removed(message, &raw);
        // Adopt takes over the device reference that the parse call handed out.
        gst::Device device = gst::Device::Adopt(raw);
        const bool added = type == GST_MESSAGE_DEVICE_ADDED;
        // The lambda holds a copy of the device handle, which keeps the device alive until the GUI
        // thread delivers it.
        if (device)
            PostTo(QCoreApplication::instance(), [device, added] { DeliverDeviceChange(device, added); });
    }
    // A sync handler that returns GST_BUS_DROP owns the message, so it must release it here.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// The one device monitor of the program, started at first use and kept for the program's life: each
// enumeration reads the lists of its running providers instead of starting the platform's providers anew
// (a sound server connection with its descriptors and mappings per enumeration otherwise), and it reports
// devices plugged in or out. A provider that cannot run (no sound server) is probed once, at the start.
struct TProbedDevice {
    gst::Device Device;
    std::string Provider; // the factory name of the provider that listed it
};

// Built once by SourceMonitor and never destroyed. Running holds one provider reference each, and
// Probed holds one device reference each.
struct TSourceMonitor {
    GstDeviceMonitor* Monitor = nullptr;
    std::vector<GstDeviceProvider*> Running; // one reference each, for the program's life
    std::vector<TProbedDevice> Probed;       // the devices of providers that do not run
};

std::string ProviderName(GstDeviceProvider* provider) {
    GstDeviceProviderFactory* factory = gst_device_provider_get_factory(provider);
    // An empty name when the provider has no factory; such devices are hidden only if something
    // hides an empty name.
    return factory ? GST_OBJECT_NAME(factory) : "";
}

// The device path a source names itself by: the camera's node, the sound card, or the server's object.
QString DevicePath(GstDevice* device) {
    // The property structure belongs to the caller and is freed before returning.
    GstStructure* props = gst_device_get_properties(device);
    if (!props)
        return {};
    QString path;
    // Keys are tried in this order and the first non-empty value wins; when none is set the path
    // is empty, and AddDeviceEntry falls back to " (n)".
    for (const char* key : {"device.path", "api.v4l2.path", "api.alsa.path", "device.string", "object.path"})
        if (const char* value = gst_structure_get_string(props, key); value && *value) {
            path = QString::fromUtf8(value);
            break;
        }
    gst_structure_free(props);
    return path;
}

const TSourceMonitor& SourceMonitor() {
    // The static initialiser runs the lambda once. The sync handler is set before the monitor
    // starts, so every plug message after the start goes to MonitorBusSync.
    static const TSourceMonitor* const monitor = [] {
        auto* m = new TSourceMonitor; // kept to the end: providers run on their own threads
        m->Monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(m->Monitor, "Video/Source", nullptr);
        gst_device_monitor_add_filter(m->Monitor, "Audio/Source", nullptr);
        gst::Bus bus = gst::Bus::Adopt(gst_device_monitor_get_bus(m->Monitor));
        gst_bus_set_sync_handler(bus.get(), MonitorBusSync, nullptr, nullptr);
        // A failed start is only reported: the monitor is still returned, and enumeration still
        // reads from the providers below.
        if (!gst_device_monitor_start(m->Monitor))
            std::fprintf(stderr, "quelm: the device monitor did not start; cameras and microphones plugged "
                                 "in or out are not noticed until the lists are read again\n");
        gchar** names = gst_device_monitor_get_providers(m->Monitor);
        for (gchar** n = names; n && *n; ++n) {
            // Each lookup returns a provider reference. A started provider keeps that reference in
            // Running; any other is asked for its devices once and released.
            GstDeviceProvider* provider = gst_device_provider_factory_get_by_name(*n);
            if (!provider)
                continue;
            if (gst_device_provider_is_started(provider)) {
                m->Running.push_back(provider);
                continue;
            }
            GList* devices = gst_device_provider_get_devices(provider);
            for (GList* l = devices; l; l = l->next)
                m->Probed.push_back({gst::Device::Ref(GST_DEVICE(l->data)), *n});
            g_list_free_full(devices, gst_object_unref);
            gst_object_unref(provider);
        }
        g_strfreev(names);
        return m;
    }();
    return *monitor;
}

// Appends to the list without clearing it; EnumerateDevices clears it first.
void EnumerateSources(const char* deviceClass, TCapDeviceList& list) {
    const TSourceMonitor& monitor = SourceMonitor();
    gst::SyncVirtualDevices();
    // A provider that stands in for others (a media server that lists the cameras and sound cards the
    // kernel's providers list too) hides them, as the device monitor's own list does, so that each
    // device is listed once.
    std::vector<std::string> hidden;
    // Hidden names are gathered from running providers only; probed providers hide nothing.
    for (GstDeviceProvider* provider : monitor.Running) {
        gchar** names = gst_device_provider_get_hidden_providers(provider);
        for (gchar** n = names; n && *n; ++n)
            hidden.emplace_back(*n);
        g_strfreev(names);
    }
    const auto isHidden = [&](const std::string& name) {
        return std::find(hidden.begin(), hidden.end(), name) != hidden.end();
    };
    GList* devices = nullptr;
    for (GstDeviceProvider* provider : monitor.Running)
        if (!isHidden(ProviderName(provider)))
            devices = g_list_concat(devices, gst_device_provider_get_devices(provider));
    for (const TProbedDevice& probed : monitor.Probed)
        if (!isHidden(probed.Provider))
            devices = g_list_append(devices, gst_object_ref(probed.Device.get()));
    // These vectors borrow the list's pointers, which stay valid until the list is freed at the
    // end.
    std::vector<GstDevice*> real, virtuals;
    for (GList* l = devices; l; l = l->next) {
        GstDevice* device = GST_DEVICE(l->data);
        if (gst_device_has_classes(device, deviceClass))
            (gst::IsVirtualDevice(device) ? virtuals : real).push_back(device);
    }
    // Real devices first, the virtual ones after them in their configured order.
    std::stable_sort(virtuals.begin(), virtuals.end(), [](GstDevice* a, GstDevice* b) {
        // stable_sort keeps provider order among virtual devices whose order values are equal.
        return gst::VirtualDeviceOrder(a) < gst::VirtualDeviceOrder(b);
    });
    // Real devices come first, in provider order, so their names keep the bare form ahead of any
    // virtual twin of the same name.
    for (const auto* group : {&real, &virtuals}) {
        for (GstDevice* device : *group) {
            gst::GStr name{gst_device_get_display_name(device)};
            AddDeviceEntry(list, QString::fromUtf8(name.c_str()), TMoniker(GST_OBJECT(device)),
                           DevicePath(device));
        }
    }
    g_list_free_full(devices, gst_object_unref);
}

// Returns the caps of avimux's static pad template with that name, owned by the caller, or null
// when avimux is not installed or has no such template.
GstCaps* AviMuxCaps(const char* templateName) {
    GstElementFactory* mux = gst_element_factory_find("avimux");
    if (!mux)
        return nullptr;
    GstCaps* caps = nullptr;
    for (const GList* l = gst_element_factory_get_static_pad_templates(mux); l; l = l->next) {
        auto* templ = static_cast<GstStaticPadTemplate*>(l->data);
        if (std::strcmp(templ->name_template, templateName) == 0)
            caps = gst_static_caps_get(&templ->static_caps);
    }
    gst_object_unref(mux);
    return caps;
}

// True as soon as any source pad template of the factory can meet the accepted caps; sink
// templates are skipped.
bool OutputFits(GstElementFactory* factory, GstCaps* accepted) {
    for (const GList* l = gst_element_factory_get_static_pad_templates(factory); l; l = l->next) {
        auto* templ = static_cast<GstStaticPadTemplate*>(l->data);
        if (templ->direction != GST_PAD_SRC)
            continue;
        GstCaps* caps = gst_static_caps_get(&templ->static_caps);
        const bool fits = gst_caps_can_intersect(caps, accepted);
        gst_caps_unref(caps);
        if (fits)
            return true;
    }
    return false;
}

// Adds nothing when avimux is missing, because no encoder output can then be checked.
void EnumerateEncoders(GstElementFactoryListType type, const char* muxTemplate, TCapDeviceList& list) {
    GstCaps* accepted = AviMuxCaps(muxTemplate);
    if (!accepted)
        return;
    // GST_RANK_NONE as the minimum lists encoders of every rank, including those never chosen
    // automatically.
    GList* factories = gst_element_factory_list_get_elements(type, GST_RANK_NONE);
    // Sorted highest rank first, so AddDeviceEntry gives the bare name to the higher-ranked of two
    // encoders that share a long name.
    factories = g_list_sort(factories, gst_plugin_feature_rank_compare_func);
    for (GList* l = factories; l; l = l->next) {
        auto* factory = GST_ELEMENT_FACTORY(l->data);
        const char* featureName = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
        if (std::any_of(BrokenEncoders.begin(), BrokenEncoders.end(),
                        [&](const char* n) { return std::strcmp(n, featureName) == 0; }))
            continue;
        if (!OutputFits(factory, accepted))
            continue;
        const char* longName = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME);
        // No device path is passed, so a second encoder with the same long name gets " (2)".
        AddDeviceEntry(list, QString::fromUtf8(longName ? longName : featureName),
                       TMoniker(GST_OBJECT(factory)));
    }
    gst_plugin_feature_list_free(factories);
    gst_caps_unref(accepted);
}

} // namespace

// The list is emptied before anything else, so a failed enumeration leaves it empty rather than
// stale.
void EnumerateDevices(TDeviceCategory category, TCapDeviceList& list) {
    list.clear();
    gst::EnsureInit();
    // Only the shared list of this category is flagged; filling a caller's own list does not make
    // the shared one follow plugs.
    if (&list == &DeviceList(category))
        Enumerated(category) = true;
    switch (category) {
    case TDeviceCategory::VideoInput:
        EnumerateSources("Video/Source", list);
        break;
    case TDeviceCategory::AudioInput:
        EnumerateSources("Audio/Source", list);
        break;
    case TDeviceCategory::VideoCompressor:
        EnumerateEncoders(GST_ELEMENT_FACTORY_TYPE_VIDEO_ENCODER, "video_%u", list);
        break;
    case TDeviceCategory::AudioCompressor:
        EnumerateEncoders(GST_ELEMENT_FACTORY_TYPE_AUDIO_ENCODER, "audio_%u", list);
        break;
    }
}

// Ids start at 1 and only increase, so one never comes back after an unsubscribe. Starting the
// monitor here lets plug messages flow even before any list has been read.
int SubscribeDeviceChanges(TDeviceChangeHandler handler) {
    static int nextId = 1;
    gst::EnsureInit();
    SourceMonitor();
    Subscribers().push_back({nextId, std::move(handler)});
    return nextId++;
}

void UnsubscribeDeviceChanges(int id) {
    auto& list = Subscribers();
    // An unknown id changes nothing.
    list.erase(std::remove_if(list.begin(), list.end(), [id](const Subscriber& s) { return s.Id == id; }),
               list.end());
}

// Each refill also flags its shared list as enumerated, so from then on all four follow device
// changes.
void RefreshDeviceLists() {
    for (auto category : {TDeviceCategory::VideoInput, TDeviceCategory::AudioInput,
                          TDeviceCategory::VideoCompressor, TDeviceCategory::AudioCompressor})
        EnumerateDevices(category, DeviceList(category));
}

// Clearing the flags stops plug messages from refilling the lists until their next use.
void ClearDeviceLists() {
    VCapDeviceList.clear();
    ACapDeviceList.clear();
    VCompDeviceList.clear();
    ACompDeviceList.clear();
    ListEnumerated.fill(false);
}

TMoniker FindDeviceByName(const TCapDeviceList& list, const QString& name) {
    // An empty name never matches, even when an entry has an empty list name.
    if (name.isEmpty())
        return {};
    for (const auto& entry : list)
        if (entry.DeviceNameInList == name)
            return entry.Moniker;
    return {};
}

// A null moniker returns -1 without enumerating.
int DeviceIndexOf(TDeviceCategory category, const TMoniker& moniker) {
    if (!moniker)
        return -1;
    auto find = [&] {
        const auto& list = DeviceList(category);
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].Moniker == moniker)
                return static_cast<int>(i);
        return -1;
    };
    int index = find();
    // On a miss the shared list is cleared and refilled, which can move the positions of other
    // entries and flags that list as enumerated.
    if (index < 0) {
        EnumerateDevices(category, DeviceList(category));
        index = find();
    }
    return index;
}

// Names come out in list order, so a position in the result is also the index DeviceIndexOf gives.
QStringList DeviceNames(const TCapDeviceList& list) {
    QStringList names;
    for (const auto& entry : list)
        names << entry.DeviceNameInList;
    return names;
}

} // namespace quelm
