// The print queues of the system and the choice of the one a print goes to. The spooler is
// reached through a hook, so that the choice can be made without a printing system.
#pragma once

#include "platform/WindowMessage.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zor {

struct PrintQueue {
    std::string m_name;        // the queue's own name
    std::string m_description; // may be empty
    std::string m_driver;      // "driver.device"
    std::vector<std::uint8_t> m_defaultJobProperties;
};

// What a print needs: the queue with its job properties.
struct PrintSettings {
    std::string m_queueName;
    std::string m_driverName; // "driver.device"
    std::string m_description;
    std::vector<std::uint8_t> m_jobProperties;
    std::vector<PrintQueue> m_queues;
};

struct PrintSpooler {
    std::function<std::vector<PrintQueue>()> queues;
    std::function<std::string()> defaultQueue; // the system's default queue, or empty
};

// nullptr members leave the system without queues.
void SetPrintSpooler(PrintSpooler spooler);

constexpr std::size_t kQueueDescriptionSize = 63;

// The queue named `name` (exactly), else the first; -1 without queues.
int ChoosePrintQueue(std::span<const PrintQueue> queues, const std::string& name);

// The device of a "driver.device" name: what follows the first ".", or the whole name.
std::string DeviceOfDriver(const std::string& driver);

// Job properties start with the name of the device they were set for, NUL-terminated.
std::vector<std::uint8_t> MakeJobProperties(const std::string& device, const std::string& values);
std::string JobPropertiesDevice(std::span<const std::uint8_t> properties);
std::string JobPropertiesValues(std::span<const std::uint8_t> properties);

// The first steps of choosing a queue: reads "PrintQ", lists the queues into the record,
// falls back to the system's default queue and then to the first queue, and lets the record's
// job properties stand for the queue's defaults when they are of the same size. Message 39
// (owned by `owner`) and -1 without queues; else the index of the queue in m_queues.
int PrepareQueueChoice(WindowHandle owner, PrintSettings& settings);

// The stored "PrintSetup" when it was set for the device of `queue`, else nothing.
std::vector<std::uint8_t> StoredJobProperties(const PrintQueue& queue);

// The last step: the record takes the queue's driver, description and, when it has none of
// its own, its default job properties; the queue's name is stored as "PrintQ".
void CompleteQueueChoice(PrintSettings& settings);

} // namespace zor
