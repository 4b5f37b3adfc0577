#include "i18n/i18n.h"
#include "work/new_item.h"

namespace tavro::work {

std::string TemplateName(const api::ItemTemplate& t) {
  // Shaped {"name": {"en": "...", "tr": "..."}} when the service has
  // translations; anything else falls back to the plain name.
  if (t.I18n.is_object()) {
    const auto& names = t.I18n.as_object();
    if (auto name = names.find("name"); name != names.end() && name->second.is_object()) {
      const auto& by_lang = name->second.as_object();
      auto text = by_lang.find(i18n::Lang());
      if (text != by_lang.end() && text->second.is_string() && !text->second.as_string().empty())
        return text->second.as_string();
    }
  }
  return t.Name;
}

}  // namespace tavro::work
