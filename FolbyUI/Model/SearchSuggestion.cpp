/*
 * Builds the table of example searches on first use and returns the same list by reference from
 * then on. SearchModeController passes it to the read that counts matching files, and the rows
 * with their counts go to the model, so this table stays unchanged.
 */
#include "FolbyUI/Model/SearchSuggestion.h"

namespace folby {

const QList<SearchSuggestion> &SearchSuggestion::builtIn()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const QList<SearchSuggestion> table = [] {
        // The braces fill the struct by position, so the values must follow its field order. All
        // four texts have the same type: the compiler would not notice two of them swapped.
        const auto row
            = [](const char *title, const char *query, const char *symbol, const char *colorKey) {
                  return SearchSuggestion { QString::fromUtf8(title), QString::fromUtf8(query),
                      QString::fromUtf8(symbol), QString::fromUtf8(colorKey), 0 };
              };
        // The query is both what is run and the row's identity, so it must be unique here, while a
        // title may be reworded freely: "Everything added today" runs "today".
        return QList<SearchSuggestion> {
            row("PDFs downloaded in the last 2 days", "pdfs downloaded in last 2 days",
                "doc.richtext", "documents"),
            row("Recent screenshots", "recent screenshots", "camera.viewfinder", "videos"),
            row("Zip files you downloaded", "zip files downloaded", "doc.zipper", "archives"),
            row("Everything added today", "today", "sun.max", "music"),
            row("Photos from your iPhone this month", "photos from my iphone this month", "iphone",
                "images"),
            row("Downloads you never opened", "downloads never opened", "eye.slash", "apps"),
            row("Installers older than a month", "dmg older than 30 days", "shippingbox",
                "archives"),
            row("Videos over 500 MB", "videos over 500 mb", "film", "videos"),
            row("Files from Gmail", "from gmail", "envelope", "documents"),
            row("Screenshots mentioning a password", "screenshots with password", "key", "images"),
            row("Invoices and bills", "invoice", "doc.text.magnifyingglass", "music"),
            row("Documents from WhatsApp", "documents from whatsapp", "phone.bubble", "apps"),
            row("Sensitive files", "sensitive files", "lock.shield", "sensitive"),
            row("Screenshots with passwords or OTPs", "sensitive screenshots", "key", "sensitive"),
            row("ID documents (Aadhaar, PAN, passport)", "id documents", "person.text.rectangle",
                "sensitive"),
            row("Card and bank details", "card details", "creditcard", "sensitive"),
        };
    }();
    return table;
}

} // namespace folby
