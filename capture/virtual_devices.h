#pragma once
// Virtual cameras and microphones for tests and demonstrations: QUELM_VIRTUAL_CAMERAS and
// QUELM_VIRTUAL_MICROPHONES hold "Name=<gst-launch description of a source>" entries separated by ";".
// An in-process GStreamer device provider lists them, so the device monitor shows them like hardware; a
// device's element is built from its description. Changing a variable and enumerating again acts as
// plugging a device in or out.
#include <gst/gst.h>

namespace quelm::gst {

// Registers the provider (once; EnsureInit calls it).
void RegisterVirtualDeviceProvider();
// Whether device is one of the virtual devices.
bool IsVirtualDevice(GstDevice* device);
// A virtual device's position in the configured list; -1 for any other device.
int VirtualDeviceOrder(GstDevice* device);
// Brings the running provider's devices in line with the variables: devices whose entry is gone or
// changed are removed, new entries added, each change announced as a device monitor does for hardware
// that is plugged in or out. Unchanged entries keep their device. GUI thread.
void SyncVirtualDevices();

} // namespace quelm::gst
