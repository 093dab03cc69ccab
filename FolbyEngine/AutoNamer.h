#pragma once

#include "FolbyPlatform/LanguageModel.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace folby {

struct FileItem;

// Proposes a new file name for a file whose current name says nothing (a screenshot,
// scan, camera or download name) from the text found in it. A language model, when
// one is available, is asked for a short name and given at most `timeLimit`; its
// answer and the file's text then go to the title rules, which make the final name.
// Without a model, or when it fails or is late, the name comes from the text alone.
// Keeps no state, writes nothing and never reports an error.
class AutoNamer
{
public:
    AutoNamer() = delete;

    static const QString &instructions();
    static const QString &promptPrefix();
    static constexpr int promptCharacters = 1500;
    static constexpr std::chrono::milliseconds timeLimit { 4000 };

    // The suggested complete file name (extension kept), or nothing: nothing when the
    // current name is not generic or the text is empty (the model is not asked then),
    // or when the text yields no title. Blocking.
    static std::optional<QString> suggestion(const FileItem &item, const QString &text,
        const std::shared_ptr<LanguageModel> &model = LanguageModel::system(),
        std::chrono::milliseconds limit = timeLimit);

    // The model's cleaned answer (1 to 6 words), or nothing: no model, FOLBY_NO_MODEL
    // set (any value), a failure, a reply without a usable name, or no reply within
    // `limit`. Returns only once the model call has ended (a late one is cancelled).
    static std::optional<QString> modelSuggestion(const QString &text,
        const std::shared_ptr<LanguageModel> &model = LanguageModel::system(),
        std::chrono::milliseconds limit = timeLimit);

    // The first non-empty line of a reply, stripped of quotes, apostrophes, periods and
    // white space at both ends; 1 to 7 words keep their first 6, anything else is nothing.
    static std::optional<QString> cleanReply(const QString &reply);
};

} // namespace folby
