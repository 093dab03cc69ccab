#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace folby {

// An on-device language model that answers one prompt at a time. Linux has no such
// model, so the system's realisation reports itself unavailable and file names come
// from the title rules; the interface lets a model be plugged in (and tests fake one).
class LanguageModel
{
public:
    virtual ~LanguageModel() = default;

    virtual bool isAvailable() const = 0;

    // Answers the prompt in a fresh session with the given instructions. Blocking; it
    // should return soon after `cancelled` becomes true. Nothing on failure.
    virtual std::optional<QString> respond(
        const QString &instructions, const QString &prompt, const std::atomic<bool> &cancelled)
        = 0;

    // The model of this system: on Linux one that is never available.
    static std::shared_ptr<LanguageModel> system();
};

} // namespace folby
