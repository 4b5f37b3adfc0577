/*
 * Keeps every error key with its English and Turkish texts in one constant array and finds texts
 * by a linear scan. MessageText first turns away any language but "tr" and "en", then returns the
 * first entry whose key matches, so an unknown key gives nothing. Messages and Languages hand out
 * spans over the arrays, which are static and so stay valid for the whole program.
 */
#include "pelk/api/messages.h"

namespace tavro::pelk::api {

namespace {

// One list of keys for both languages, so that neither can miss one.
constexpr Message kMessages[] = {
    {"internal", "An unexpected error occurred", "Beklenmeyen bir hata oluştu"},
    {"not_found", "Record not found", "Kayıt bulunamadı"},
    {"rejected", "The operation was rejected by a data rule", "İşlem veri kurallarınca reddedildi"},
    {"conflict", "The record was changed by another operation at the same time, please try again",
     "Kayıt aynı anda başka bir işlemle değişti, lütfen tekrar deneyin"},
    {"constraint", "The change violates a data rule", "Değişiklik veri kurallarına aykırı"},
    {"invalid_input", "Invalid request", "Geçersiz istek"},
    {"invalid_body", "Invalid request body", "Geçersiz istek gövdesi"},
    {"canceled", "The request was canceled", "İstek iptal edildi"},
    {"timeout", "The request timed out", "İstek zaman aşımına uğradı"},
    {"too_large", "The request body is too large", "İstek gövdesi çok büyük"},
    {"unauthorized", "The session is invalid or has expired", "Oturum geçersiz veya süresi dolmuş"},
    {"forbidden", "You are not allowed to do this", "Bu işlem için yetkiniz yok"},
    {"no_session", "No session found", "Oturum bulunamadı"},
    {"invalid_json", "Invalid JSON", "Geçersiz JSON"},
    {"invalid_file", "Invalid file", "Geçersiz dosya"},
    {"invalid_field", "Invalid %[1]s", "Geçersiz %[1]s"},
    {"duplicate", "A %[1]s record with the same %[2]s already exists",
     "Aynı %[2]s değerine sahip bir %[1]s kaydı zaten var"},
    {"duplicate.table", "A %[1]s record with the same values already exists",
     "Aynı değerlere sahip bir %[1]s kaydı zaten var"},
    {"duplicate.generic", "A record with the same values already exists",
     "Aynı değerlere sahip bir kayıt zaten var"},
    {"required", "%[2]s is required for %[1]s", "%[1]s kaydında %[2]s alanı zorunludur"},
    {"required.table", "A required field of %[1]s is empty", "%[1]s kaydında zorunlu bir alan boş"},
    {"required.generic", "A required field is empty", "Zorunlu bir alan boş"},
    {"invalid_value", "The %[2]s value of %[1]s is not valid",
     "%[1]s kaydındaki %[2]s değeri geçerli değil"},
    {"invalid_value.table", "A value of %[1]s is not valid",
     "%[1]s kaydındaki bir değer geçerli değil"},
    {"invalid_value.generic", "A value in the record is not valid",
     "Kayıttaki bir değer geçerli değil"},
    {"overlap", "%[1]s overlaps an existing record in %[2]s",
     "%[1]s kaydı %[2]s bakımından mevcut bir kayıtla çakışıyor"},
    {"overlap.table", "%[1]s overlaps an existing record",
     "%[1]s kaydı mevcut bir kayıtla çakışıyor"},
    {"overlap.generic", "The record overlaps an existing record",
     "Kayıt mevcut bir kayıtla çakışıyor"},
    {"referenced", "This %[1]s is used by %[2]s records (%[3]s) and cannot be deleted or changed",
     "Bu %[1]s kaydı %[2]s kayıtlarında (%[3]s alanı) kullanıldığı için silinemez veya "
     "değiştirilemez"},
    {"referenced.table", "This %[1]s is used by other records and cannot be deleted or changed",
     "Bu %[1]s kaydı başka kayıtlarda kullanıldığı için silinemez veya değiştirilemez"},
    {"referenced.generic", "The record is used by other records and cannot be deleted or changed",
     "Kayıt başka kayıtlarda kullanıldığı için silinemez veya değiştirilemez"},
    {"reference_missing", "The %[3]s selected for %[2]s of %[1]s was not found",
     "%[1]s kaydındaki %[2]s alanı için seçilen %[3]s kaydı bulunamadı"},
    {"related.table", "%[1]s is related to another record; the operation could not be completed",
     "%[1]s kaydı başka bir kayıtla ilişkili olduğu için işlem yapılamadı"},
    {"related.generic",
     "The record is related to another record; the operation could not be completed",
     "Kayıt başka bir kayıtla ilişkili olduğu için işlem yapılamadı"},
};
// Holds the table to the 34 keys that the header promises, so adding or removing an entry fails
// the build until both agree.
static_assert(std::size(kMessages) == 34);

// The order here is the order that Languages reports, Turkish first. MessageText checks the same
// two codes by hand, so a language added here has no texts there until that check changes too.
constexpr std::string_view kLanguages[] = {"tr", "en"};

}  // namespace

std::span<const Message> Messages() { return kMessages; }

std::span<const std::string_view> Languages() { return kLanguages; }

std::optional<std::string_view> MessageText(std::string_view lang, MessageKey key) {
  // The language is checked before any key is looked at: MessageText("de", "internal") gives
  // nothing even though the key exists.
  if (lang != "tr" && lang != "en") return std::nullopt;
  // The first matching key wins. Because Message holds en before tr, the choice is by name and not
  // by position: MessageText("en", "not_found") gives "Record not found".
  for (const Message& m : kMessages)
    if (m.key == key) return lang == "tr" ? m.tr : m.en;
  // Reached for a key that is not in the table, such as "duplicate.other", whatever the language.
  return std::nullopt;
}

}  // namespace tavro::pelk::api
