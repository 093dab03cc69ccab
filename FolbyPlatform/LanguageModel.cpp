#include "FolbyPlatform/LanguageModel.h"

namespace folby {

namespace {

class UnavailableLanguageModel final : public LanguageModel
{
public:
    bool isAvailable() const override { return false; }
    std::optional<QString> respond(
        const QString &, const QString &, const std::atomic<bool> &) override
    {
        return std::nullopt;
    }
};

} // namespace

std::shared_ptr<LanguageModel> LanguageModel::system()
{
    static const std::shared_ptr<LanguageModel> model
        = std::make_shared<UnavailableLanguageModel>();
    return model;
}

} // namespace folby
