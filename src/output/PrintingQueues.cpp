/*
 * Settles which queue a print goes to and which job properties go with it. PrepareQueueChoice
 * comes first and fills the record's queue list and name; the caller may then change the record or
 * load StoredJobProperties into it, and CompleteQueueChoice fills in the rest and stores the name.
 * Job properties are one run of bytes, a device name, a zero byte and the values, and the device
 * part ties a stored set to its driver. The spooler hooks are shared between threads behind a
 * lock.
 */
#include "output/PrintingQueues.h"

#include "core/Settings.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace zor {

namespace {

std::mutex g_spoolerLock;
PrintSpooler g_spooler;

// Hands out a copy, so that the lock is free again before a hook runs: a slow queue listing then
// holds up no other thread.
PrintSpooler Spooler() {
    std::lock_guard lock(g_spoolerLock);
    return g_spooler;
}

} // namespace

void SetPrintSpooler(PrintSpooler spooler) {
    std::lock_guard lock(g_spoolerLock);
    g_spooler = std::move(spooler);
}

int ChoosePrintQueue(std::span<const PrintQueue> queues, const std::string& name) {
    if (queues.empty()) {
        return -1;
    }
    const auto found = std::find_if(queues.begin(), queues.end(),
                                    [&](const PrintQueue& queue) { return queue.m_name == name; });
    // A name that is no longer listed gives index 0, so a list with queues always yields a usable
    // index.
    return found == queues.end() ? 0 : static_cast<int>(found - queues.begin());
}

// Only the first dot splits: "CUPS.Laser.5" gives "Laser.5".
std::string DeviceOfDriver(const std::string& driver) {
    const std::size_t dot = driver.find('.');
    return dot == std::string::npos ? driver : driver.substr(dot + 1);
}

// Device "Laser" with values "595x842;0" makes 5 + 1 + 9 = 15 bytes. The device must hold no zero
// byte, since readers split at the first one.
std::vector<std::uint8_t> MakeJobProperties(const std::string& device, const std::string& values) {
    std::vector<std::uint8_t> properties(device.begin(), device.end());
    properties.push_back(0);
    properties.insert(properties.end(), values.begin(), values.end());
    return properties;
}

std::string JobPropertiesDevice(std::span<const std::uint8_t> properties) {
    const auto end = std::find(properties.begin(), properties.end(), 0);
    return {properties.begin(), end};
}

std::string JobPropertiesValues(std::span<const std::uint8_t> properties) {
    const auto end = std::find(properties.begin(), properties.end(), 0);
    // Without a zero byte the whole run counts as the device and the values are empty.
    return end == properties.end() ? std::string() : std::string(end + 1, properties.end());
}

int PrepareQueueChoice(WindowHandle owner, PrintSettings& settings) {
    settings.m_queueName = Query(Key::PrintQueue);
    const PrintSpooler spooler = Spooler();
    settings.m_queues = spooler.queues ? spooler.queues() : std::vector<PrintQueue>{};
    if (settings.m_queues.empty()) {
        ShowMessage(owner, Text::NoPrintQueues, ErrorStyle);
        return -1;
    }
    if (settings.m_queueName.empty() && spooler.defaultQueue) {
        const std::string system = spooler.defaultQueue();
        // The name ends at the first ";"; without one, find gives npos and substr keeps it whole.
        settings.m_queueName = system.substr(0, system.find(';'));
    }
    const int index = ChoosePrintQueue(settings.m_queues, settings.m_queueName);
    PrintQueue& queue = settings.m_queues[index];
    settings.m_queueName = queue.m_name;
    if (!settings.m_jobProperties.empty() &&
        settings.m_jobProperties.size() == queue.m_defaultJobProperties.size()) {
        queue.m_defaultJobProperties = settings.m_jobProperties;
    }
    settings.m_driverName = queue.m_driver;
    return index;
}

std::vector<std::uint8_t> StoredJobProperties(const PrintQueue& queue) {
    const std::int32_t size = Query(Key::PrintSetupSize);
    std::vector<std::uint8_t> stored;
    if (size <= 0 || !Query(Key::PrintSetup, stored)) {
        return {};
    }
    // The stored size counts: bytes beyond it are not the driver's.
    stored.resize(std::min(stored.size(), static_cast<std::size_t>(size)));
    // The resize above only shortens. With a size of 15, 20 stored bytes are cut to 15 and pass,
    // while 12 stay 12 and are refused here.
    if (stored.size() != static_cast<std::size_t>(size) ||
        JobPropertiesDevice(stored) != DeviceOfDriver(queue.m_driver)) {
        return {};
    }
    return stored;
}

void CompleteQueueChoice(PrintSettings& settings) {
    // Looked up by name again, because the caller may have sorted the list or changed the name
    // since PrepareQueueChoice gave its index.
    const int index = ChoosePrintQueue(settings.m_queues, settings.m_queueName);
    if (index < 0) {
        return;
    }
    const PrintQueue& queue = settings.m_queues[index];
    settings.m_queueName = queue.m_name;
    settings.m_driverName = queue.m_driver;
    if (settings.m_jobProperties.empty()) {
        settings.m_jobProperties = queue.m_defaultJobProperties;
    }
    settings.m_description = queue.m_description.substr(0, kQueueDescriptionSize);
    Write(Key::PrintQueue, settings.m_queueName);
}

} // namespace zor
