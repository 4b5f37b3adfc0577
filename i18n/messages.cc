/*
 * Turns the table of keyed English and Turkish texts into constant data that the program reads at
 * run time. The data has three parts: one block of characters holding every key and text back to
 * back, a table of 16-bit positions and lengths into that block, and an index of those positions
 * sorted by key. Constexpr lambdas build all three from kMessages, so start-up runs none of this
 * code. Static_asserts stop the build if the block outgrows 16-bit positions or if a key repeats.
 * Catalogue walks the position table in table order, FindMessage binary-searches the sorted index,
 * and both return Messages whose views point into the block.
 */
#include "i18n/messages.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tavro::i18n {
namespace {

// Turkish texts keep command and flag names, environment variables, TQL
// examples and the values that users type ("none", "low", "medium", "high",
// "urgent", "me") as they are, since the programs accept only those.
constexpr Message kMessages[] = {
    // The program itself.
    {"error", "error:", "hata:"},
    {"app.usage", "Tavro work tracker", "Tavro iş takipçisi"},

    // Flags.
    {"flag.server", "API base URL (…/v1)", "API temel adresi (…/v1)"},
    {"flag.ws", "workspace slug (default: the current one)",
     "çalışma alanının kısa adı (varsayılan: geçerli olan)"},
    {"flag.json", "machine-readable output", "makinece okunabilir çıktı"},
    {"flag.project", "project code (default: the current project)",
     "proje kodu (varsayılan: geçerli proje)"},
    {"flag.projectLs", "only this project (default: the current project)",
     "yalnızca bu proje (varsayılan: geçerli proje)"},
    {"flag.all", "every project", "tüm projeler"},
    {"flag.limit", "at most this many items", "en çok bu kadar öğe"},
    {"flag.type", "type code (default: the project's first type)",
     "tür kodu (varsayılan: projenin ilk türü)"},
    {"flag.label", "label name (repeatable)", "etiket adı (tekrarlanabilir)"},
    {"flag.assignee", "owner: me, an e-mail, a user code or a name",
     "sahip: me, bir e-posta, bir kullanıcı kodu ya da bir ad"},
    {"flag.due", "due date: YYYY-MM-DD, today, tomorrow", "bitiş tarihi: YYYY-AA-GG, bugün, yarın"},
    {"flag.dueEdit", "new due date: YYYY-MM-DD, today, tomorrow",
     "yeni bitiş tarihi: YYYY-AA-GG, bugün, yarın"},
    {"flag.priority", "none, low, medium, high, urgent", "none, low, medium, high, urgent"},
    {"flag.description", "description (- reads stdin)", "açıklama (- stdin'den okur)"},
    {"flag.descriptionEdit", "new description (- reads stdin)", "yeni açıklama (- stdin'den okur)"},
    {"flag.title", "new title", "yeni başlık"},
    {"flag.parent", "parent item's code", "üst öğenin kodu"},
    {"flag.noInput", "never ask (fail when the title is missing)",
     "hiçbir şey sorma (başlık eksikse hata ver)"},
    {"flag.agentToken", "the agent's key (a workspace key)",
     "ajanın anahtarı (bir çalışma alanı anahtarı)"},
    {"flag.agentDir", "where the coding agent works", "kodlama ajanının çalıştığı dizin"},
    {"flag.agentInterval", "how long to wait between claims while no run waits",
     "bekleyen çalıştırma yokken iki talep arasında ne kadar beklenecek"},
    {"flag.agentOnce", "one run (or none) and stop", "bir çalıştırma yap (ya da hiç yapma) ve dur"},
    {"flag.agentArg",
     "an extra argument for claude or codex (repeatable), e.g. --arg=--permission-mode "
     "--arg=acceptEdits",
     "claude ya da codex için ek bir argüman (tekrarlanabilir), ör. --arg=--permission-mode "
     "--arg=acceptEdits"},
    {"flag.ai",
     "propose the items the text asks for with the workspace's AI model (a note, a mail, a "
     "list; - reads stdin)",
     "metnin istediği öğeleri çalışma alanının yapay zekâ modeliyle öner (bir not, bir e-posta, "
     "bir liste; - stdin'den okur)"},
    {"flag.yes", "create without asking", "sormadan oluştur"},
    {"flag.linkTag", "tag (repeatable or comma-separated: -t go,ui)",
     "etiket (tekrarlanabilir ya da virgülle ayrılmış: -t go,ui)"},
    {"flag.linkProject", "project code (default: the workspace's pool)",
     "proje kodu (varsayılan: çalışma alanının havuzu)"},
    {"flag.linkTitle", "title (default: the page's)", "başlık (varsayılan: sayfanınki)"},
    {"flag.linkDescription", "description (default: the page's)",
     "açıklama (varsayılan: sayfanınki)"},
    {"flag.template",
     "start from the item template with this code (its title, description and sub-items)",
     "bu kodlu öğe şablonundan başla (başlığı, açıklaması ve alt öğeleri)"},

    // login
    {"login.usage", "sign in through the browser (a workspace's access token)",
     "tarayıcı üzerinden giriş yap (bir çalışma alanının erişim token'ı)"},
    {"login.noBrowser", "print the address and paste the code (SSH, no browser)",
     "adresi yazdır ve kodu yapıştır (SSH, tarayıcı yok)"},
    {"login.opened", "Your browser is open to approve the sign-in. If it did not open, visit:",
     "Girişi onaylamanız için tarayıcınız açıldı. Açılmadıysa şu adrese gidin:"},
    {"login.visit", "Open this address, approve the sign-in, then paste the code shown:",
     "Bu adresi açın, girişi onaylayın, ardından gösterilen kodu yapıştırın:"},
    {"login.paste", "Code: ", "Kod: "},
    {"login.noCode", "no code was given", "kod verilmedi"},
    {"login.browserDone", "Tavro CLI is signed in. You can close this tab.",
     "Tavro CLI giriş yaptı. Bu sekmeyi kapatabilirsiniz."},
    {"login.browserDenied", "The sign-in was denied. You can close this tab.",
     "Giriş reddedildi. Bu sekmeyi kapatabilirsiniz."},
    {"login.timeout", "no answer from the browser", "tarayıcıdan yanıt gelmedi"},
    {"login.done", "Signed in to %s as %s (until %s).",
     "%s alanına %s olarak giriş yapıldı (%s tarihine kadar)."},
    {"login.fileFallback", "No keychain here: the token is kept in %s (only you can read it).",
     "Burada anahtarlık yok: token %s dosyasında tutuluyor (yalnızca siz okuyabilirsiniz)."},
    {"login.interrupted", "the sign-in was interrupted, and nothing of it was kept",
     "giriş yarıda kesildi ve ondan hiçbir şey saklanmadı"},
    {"login.noAnswerInTime", "no answer within %d s of the signal to stop",
     "durma sinyalinden sonraki %d sn içinde yanıt gelmedi"},

    // logout
    {"logout.usage", "sign out of the current workspace (its token is revoked)",
     "geçerli çalışma alanından çıkış yap (token'ı iptal edilir)"},
    {"logout.all", "every workspace", "tüm çalışma alanları"},
    {"logout.done", "Signed out of %s.", "%s alanından çıkış yapıldı."},
    {"logout.revokedAnyway", "The token of %s is already revoked: tavro login signs in again.",
     "%s alanının token'ı zaten iptal edildi: tavro login ile yeniden giriş yapın."},
    {"logout.signedInAgain", "%s was signed in to again meanwhile, and stays signed in.",
     "%s alanına bu arada yeniden giriş yapıldı; giriş yapılmış olarak kalıyor."},
    {"logout.keyringKept", "The token of %s stays in the keyring, which would not remove it: %s",
     "%s alanının token'ı anahtarlıkta kalıyor, anahtarlık onu silmedi: %s"},

    // a token that the service did not revoke
    {"revoke.failed", "The token of %s could not be revoked and stays valid until it expires: %s",
     "%s alanının token'ı iptal edilemedi ve süresi dolana dek geçerli kalıyor: %s"},
    {"revoke.failedUntil",
     "The token of %s could not be revoked and stays valid until it expires on %s: %s",
     "%s alanının token'ı iptal edilemedi ve süresi dolana dek (%s) geçerli kalıyor: %s"},
    {"revoke.earlierFailed",
     "The earlier token of %s could not be revoked and stays valid until it expires: %s",
     "%s alanının önceki token'ı iptal edilemedi ve süresi dolana dek geçerli kalıyor: %s"},
    {"revoke.earlierFailedUntil",
     "The earlier token of %s could not be revoked and stays valid until it expires on %s: %s",
     "%s alanının önceki token'ı iptal edilemedi ve süresi dolana dek (%s) geçerli kalıyor: %s"},
    {"revoke.stays", "The token of %s could not be revoked and stays valid until it expires.",
     "%s alanının token'ı iptal edilemedi ve süresi dolana dek geçerli kalıyor."},
    {"revoke.staysUntil",
     "The token of %s could not be revoked and stays valid until it expires on %s.",
     "%s alanının token'ı iptal edilemedi ve süresi dolana dek (%s) geçerli kalıyor."},
    {"revoke.earlierStays",
     "The earlier token of %s could not be revoked and stays valid until it expires.",
     "%s alanının önceki token'ı iptal edilemedi ve süresi dolana dek geçerli kalıyor."},
    {"revoke.earlierStaysUntil",
     "The earlier token of %s could not be revoked and stays valid until it expires on %s.",
     "%s alanının önceki token'ı iptal edilemedi ve süresi dolana dek (%s) geçerli kalıyor."},
    {"revoke.unread",
     "The token of %s could not be revoked because the keyring could not be read: it stays "
     "valid until it expires, and stored until it is deleted: %s",
     "%s alanının token'ı anahtarlık okunamadığı için iptal edilemedi: süresi dolana dek "
     "geçerli, silinene dek de kayıtlı kalıyor: %s"},
    {"revoke.unreadUntil",
     "The token of %s could not be revoked because the keyring could not be read: it stays "
     "valid until it expires on %s, and stored until it is deleted: %s",
     "%s alanının token'ı anahtarlık okunamadığı için iptal edilemedi: süresi dolana dek (%s) "
     "geçerli, silinene dek de kayıtlı kalıyor: %s"},

    // whoami
    {"whoami.usage", "who you are, where", "kim olduğunuz, nerede"},
    {"whoami.line", "%s (%s) in %s [%s] on %s", "%s (%s), %s [%s] alanında, %s sunucusunda"},
    {"whoami.where", "%s [%s] on %s", "%s [%s] alanında, %s sunucusunda"},
    {"whoami.project", "Current project: %s", "Geçerli proje: %s"},
    {"whoami.expires", "Token valid until %s", "Token %s tarihine kadar geçerli"},

    // ws
    {"ws.usage", "signed-in workspaces", "giriş yapılmış çalışma alanları"},
    {"ws.ls", "list them (* current)", "listele (* geçerli olan)"},
    {"ws.use", "make a workspace current", "bir çalışma alanını geçerli yap"},
    {"ws.now", "Current workspace: %s", "Geçerli çalışma alanı: %s"},
    {"ws.needSlug", "give the workspace's slug: tavro ws use SLUG",
     "çalışma alanının kısa adını verin: tavro ws use SLUG"},

    // project
    {"project.usage", "projects", "projeler"},
    {"project.ls", "list them (* current)", "listele (* geçerli olan)"},
    {"project.use", "make a project current", "bir projeyi geçerli yap"},
    {"project.now", "Current project: %s · %s", "Geçerli proje: %s · %s"},
    {"project.needCode", "give the project's code: tavro project use CODE",
     "projenin kodunu verin: tavro project use CODE"},

    // version
    {"version.usage", "the CLI's and the server's versions", "CLI'ın ve sunucunun sürümleri"},
    {"version.unreachable", "server %s: unreachable (%v)", "sunucu %s: ulaşılamıyor (%v)"},

    // new
    {"new.usage", "create a work item (no title on a terminal: a guided form)",
     "bir iş öğesi oluştur (terminalde başlık yoksa: rehberli form)"},
    {"new.args", "[title words | -]", "[başlık sözcükleri | -]"},
    {"new.needTitle", "a title is needed", "bir başlık gerekli"},
    {"new.cancelled", "cancelled", "vazgeçildi"},
    {"new.done", "Created %s %s", "Oluşturuldu: %s %s"},
    {"new.templateTitle", "an item from a template takes the template's title: leave the title out",
     "şablondan oluşturulan öğe şablonun başlığını alır: başlığı vermeyin"},
    {"new.unreadFlags", "new %s does not read %s",
     "new %s şunları okumaz: %s"},

    // add
    {"add.usage", "capture to your inbox, to sort later",
     "sonra ayıklamak üzere gelen kutunuza ekle"},
    {"add.done", "In your inbox: %s", "Gelen kutunuzda: %s"},

    // ls
    {"ls.usage", "list work items, filtered with TQL (e.g. owner:@me -category:done)",
     "iş öğelerini TQL ile süzerek listele (ör. owner:@me -category:done)"},
    {"ls.none", "No items.", "Öğe yok."},
    {"ls.head", "CODE\tSTATE\tPRIORITY\tOWNER\tTITLE", "KOD\tDURUM\tÖNCELİK\tSAHİP\tBAŞLIK"},
    {"ls.more", "%d of %d shown (--limit)", "%d / %d gösteriliyor (--limit)"},

    // show
    {"show.usage", "show an item with its comments", "bir öğeyi yorumlarıyla göster"},
    {"show.project", "Project", "Proje"},
    {"show.type", "Type", "Tür"},
    {"show.state", "State", "Durum"},
    {"show.priority", "Priority", "Öncelik"},
    {"show.owner", "Owner", "Sahip"},
    {"show.due", "Due", "Bitiş"},
    {"show.labels", "Labels", "Etiketler"},
    {"show.parent", "Parent", "Üst öğe"},
    {"show.checklist", "Checklist", "Kontrol listesi"},

    // open
    {"open.usage", "open an item in the browser", "bir öğeyi tarayıcıda aç"},

    // edit
    {"edit.usage", "change an item (no flags: title and description in $EDITOR)",
     "bir öğeyi değiştir (bayrak yoksa: başlık ve açıklama $EDITOR ile)"},
    {"edit.same", "Nothing changed.", "Hiçbir şey değişmedi."},
    {"edit.done", "Changed %s %s", "Değiştirildi: %s %s"},
    {"edit.emptyInput", "an empty description on standard input (-d \"\" clears the description)",
     "standart girdide boş bir açıklama (-d \"\" açıklamayı temizler)"},

    // mv
    {"mv.usage", "move an item to a state", "bir öğeyi bir duruma taşı"},
    {"mv.args", "CODE STATE", "KOD DURUM"},
    {"mv.need", "give the item's code and a state", "öğenin kodunu ve bir durum verin"},
    {"mv.done", "%s is now %s", "%s artık %s durumunda"},

    // assign
    {"assign.usage", "give an item an owner (none: nobody)", "bir öğeye sahip ata (none: kimse)"},
    {"assign.args", "CODE me|E-MAIL|CODE|NAME|none", "KOD me|E-POSTA|KOD|AD|none"},
    {"assign.need", "give the item's code and a person", "öğenin kodunu ve bir kişi verin"},
    {"assign.done", "%s is %s's", "%s artık %s kişisine ait"},
    {"assign.none", "%s has no owner", "%s öğesinin sahibi yok"},

    // comment
    {"comment.usage", "comment on an item (no text: $EDITOR; - reads stdin)",
     "bir öğeye yorum yaz (metin yoksa: $EDITOR; - stdin'den okur)"},
    {"comment.args", "CODE [text | -]", "KOD [metin | -]"},
    {"comment.empty", "an empty comment", "boş bir yorum"},
    {"comment.emptyInput", "an empty comment on standard input", "standart girdide boş bir yorum"},
    {"comment.done", "Commented on %s", "%s öğesine yorum yazıldı"},
    {"comment.mistypedCode",
     "%s is not an item code: to comment on %s with a text that begins with it, give the code "
     "first (tavro comment %s %s …)",
     "%s bir öğe kodu değil: %s öğesine bununla başlayan bir yorum yazmak için önce kodu verin "
     "(tavro comment %s %s …)"},
    {"editor.kept", "your text is kept in %s", "metniniz %s dosyasında duruyor"},
    {"editor.notKept", "your text could not be kept: %s", "metniniz saklanamadı: %s"},
    {"editor.toCopy", "here it is, to copy:", "kopyalayabilmeniz için işte burada:"},
    {"editor.failed", "the editor \"%s\" failed", "\"%s\" düzenleyicisi başarısız oldu"},
    {"editor.noTerminal",
     "no terminal for an editor: give the text on the command line, - to read standard input, "
     "or set VISUAL or EDITOR",
     "düzenleyici için uçbirim yok: metni komut satırında verin, standart girdiyi okumak için - "
     "verin ya da VISUAL veya EDITOR ayarlayın"},
    {"editor.noTerminalEdit",
     "no terminal for an editor: give the changes as flags (-d - reads the description from "
     "standard input), or set VISUAL or EDITOR",
     "düzenleyici için uçbirim yok: değişiklikleri bayraklarla verin (-d - açıklamayı standart "
     "girdiden okur) ya da VISUAL veya EDITOR ayarlayın"},

    // agent
    {"agent.usage", "agents' runners", "ajanların çalıştırıcıları"},
    {"agent.run.usage",
     "work for an agent: claim its runs and drive its coding agent here (Ctrl-C stops)",
     "bir ajan için çalış: çalıştırmalarını üstlen ve kodlama ajanını burada yürüt "
     "(Ctrl-C durdurur)"},
    {"agent.needToken",
     "give the agent's key: --token or TAVRO_AGENT_TOKEN (a workspace key made for the agent)",
     "ajanın anahtarını verin: --token ya da TAVRO_AGENT_TOKEN (ajan için oluşturulmuş bir "
     "çalışma alanı anahtarı)"},
    {"agent.started", "Working for the agent in %s, in %s",
     "Ajan için %s alanında, %s dizininde çalışılıyor"},
    {"agent.badDir", "cannot work in %s: %s", "%s dizininde çalışılamıyor: %s"},

    // new --ai
    {"ai.needText", "give the text (or - to read it from stdin)",
     "metni verin (ya da stdin'den okumak için -)"},
    {"ai.needYes", "add --yes to create these items", "bu öğeleri oluşturmak için --yes ekleyin"},
    {"ai.confirm", "%s: create %d items?", "%s: %d öğe oluşturulsun mu?"},

    // api
    {"api.usage", "call any API operation by its name (no name: list them)",
     "herhangi bir API işlemini adıyla çağır (ad yoksa: listele)"},
    {"api.args", "[OPERATION] [name=value ...]", "[İŞLEM] [ad=değer ...]"},
    {"api.data", "the JSON body (@file, - for stdin); name=value pairs add to it",
     "JSON gövdesi (@dosya, stdin için -); ad=değer çiftleri buna eklenir"},
    {"api.describe", "show what the operation takes", "işlemin ne aldığını göster"},
    {"api.ambiguous", "%s is ambiguous: %s", "%s belirsiz: %s"},
    {"api.unknown", "no operation %s (tavro api lists them)",
     "%s diye bir işlem yok (tavro api hepsini listeler)"},
    {"api.missing", "%s is required (name=value)", "%s gerekli (ad=değer)"},
    {"api.badArg", "%s: expected name=value", "%s: ad=değer bekleniyordu"},
    {"api.badData", "-d is not a JSON object", "-d bir JSON nesnesi değil"},
    {"api.required", "required", "gerekli"},
    {"api.badPath", "%s: the path %s does not begin with \"/\"",
     "%s: %s yolu \"/\" ile başlamıyor"},
    {"api.otherServer", "%s is not on the server %s", "%s, %s sunucusunda değil"},
    {"api.badPathValue", "%s=%s: a path value cannot be empty, \".\" or \"..\"",
     "%s=%s: yol değeri boş, \".\" ya da \"..\" olamaz"},

    // link
    {"link.usage", "save a link in the link pool (its page is read in the background)",
     "bağlantı havuzuna bir bağlantı kaydet (sayfası arka planda okunur)"},
    {"link.args", "URL", "URL"},
    {"link.needURL", "give a URL", "bir URL verin"},
    {"link.done", "Saved %s [%s]", "Kaydedildi: %s [%s]"},
    {"link.had", "Already in the pool: %s [%s]", "Zaten havuzda: %s [%s]"},

    // The guided new-item form of both programs.
    {"form.project", "Project", "Proje"},
    {"form.type", "Type", "Tür"},
    {"form.title", "Title", "Başlık"},
    {"form.description", "Description", "Açıklama"},
    {"form.owner", "Owner", "Sahip"},
    {"form.nobody", "Nobody", "Kimse"},
    {"form.me", "Me", "Ben"},
    {"form.priority", "Priority", "Öncelik"},
    {"form.due", "Due date (optional)", "Bitiş tarihi (isteğe bağlı)"},
    {"form.labels", "Labels", "Etiketler"},
    {"form.confirm", "Create in %s: %s?", "%s projesinde oluşturulsun mu: %s?"},
    {"form.create", "Create", "Oluştur"},
    {"form.cancel", "Cancel", "Vazgeç"},
    {"form.required", "required", "gerekli"},

    // Priorities, looked up as "priority." and the service's value.
    {"priority.none", "none", "yok"},
    {"priority.low", "low", "düşük"},
    {"priority.medium", "medium", "orta"},
    {"priority.high", "high", "yüksek"},
    {"priority.urgent", "urgent", "acil"},

    // item
    {"item.usage",
     "work items: create, list, show, edit, move, assign, comment, open, branch, check, templates",
     "iş öğeleri: create, list, show, edit, move, assign, comment, open, branch, check, "
     "templates"},

    // branch
    {"branch.usage",
     "switch to the item's git branch (code and title), making it when it is new; commands take "
     "this item when the code is left out",
     "öğenin git dalına geç (kod ve başlık), yeniyse oluştur; kod verilmediğinde komutlar bu "
     "öğeyi alır"},
    {"branch.print", "only print the branch's name", "yalnızca dalın adını yazdır"},
    {"branch.done", "on branch %s", "%s dalındasınız"},

    // mcp
    {"mcp.usage",
     "serve the workspace's MCP tools on stdin/stdout (for AI clients that start local servers)",
     "çalışma alanının MCP araçlarını stdin/stdout üzerinden sun (yerel sunucu başlatan yapay "
     "zekâ istemcileri için)"},

    // templates
    {"templates.usage",
     "the item templates of the project (new --template CODE starts an item from one)",
     "projenin öğe şablonları (new --template KOD birinden bir öğe başlatır)"},
    {"templates.none", "project %s has no item templates", "%s projesinin öğe şablonu yok"},

    // check
    {"check.usage", "tick (or untick) the Nth line of the item's checklist",
     "öğenin kontrol listesindeki N. satırı işaretle (ya da işareti kaldır)"},
    {"check.args", "[CODE] N", "[KOD] N"},
    {"check.needN", "give the checklist line's number: 1 … %d",
     "kontrol listesi satırının numarasını verin: 1 … %d"},
    {"check.none", "%s has no checklist", "%s öğesinin kontrol listesi yok"},
    {"check.done", "%s: %d/%d done", "%s: %d/%d bitti"},

    // Project statuses, looked up as "project.status." and the service's value.
    {"project.status.planned", "planned", "planlandı"},
    {"project.status.active", "active", "etkin"},
    {"project.status.paused", "paused", "beklemede"},
    {"project.status.completed", "completed", "tamamlandı"},
    {"project.status.canceled", "canceled", "iptal"},

    // Errors of the session layer.
    {"err.notSignedIn", "not signed in: run tavro login",
     "giriş yapılmamış: tavro login çalıştırın"},
    {"err.notSignedInWs", "not signed in to %s: run tavro login --ws %[1]s",
     "%s alanına giriş yapılmamış: tavro login --ws %[1]s çalıştırın"},
    {"err.keyringUnread", "The keyring could not be read: %s", "Anahtarlık okunamadı: %s"},
    {"err.noProject", "no project: give -p CODE or run tavro project use CODE",
     "proje yok: -p KOD verin ya da tavro project use KOD çalıştırın"},
    {"err.noProjects", "you can see no projects in this workspace",
     "bu çalışma alanında görebildiğiniz proje yok"},
    {"err.unknownProject", "no project %s (projects: %s)", "%s diye bir proje yok (projeler: %s)"},
    {"err.noTypes", "project %s has no active types", "%s projesinin etkin türü yok"},
    {"err.unknownType", "no type %s (types: %s)", "%s diye bir tür yok (türler: %s)"},
    {"err.unknownTemplate", "no item template %s (templates: %s)",
     "%s diye bir öğe şablonu yok (şablonlar: %s)"},
    {"err.noInitial", "project %s has no initial state", "%s projesinin başlangıç durumu yok"},
    {"err.unknownState", "no state %s (states: %s)", "%s diye bir durum yok (durumlar: %s)"},
    {"err.unknownLabel", "no label %s (labels: %s)", "%s diye bir etiket yok (etiketler: %s)"},
    {"err.unknownUser", "nobody matches %s", "%s ile eşleşen kimse yok"},
    {"err.ambiguousUser", "%s matches several people: %s", "%s birden çok kişiyle eşleşiyor: %s"},
    {"err.date", "%s is not a date (YYYY-MM-DD, today, tomorrow)",
     "%s bir tarih değil (YYYY-AA-GG, bugün, yarın)"},
    {"err.priority", "%s is not a priority (high, low, medium, none, urgent)",
     "%s bir öncelik değil (high, low, medium, none, urgent)"},
    {"err.serverScheme", "the server address %s does not start with http:// or https://",
     "%s sunucu adresi http:// ya da https:// ile başlamıyor"},
    {"err.needCode", "give the item's code", "öğenin kodunu verin"},
    {"err.notCode", "%s is not an item code", "%s bir öğe kodu değil"},
    {"err.extraWord", "%s is a word too many: give the item's code alone",
     "%s fazladan: yalnızca öğenin kodunu verin"},
    {"err.wordTooMany", "%s is a word too many: give one word (the branch names the item)",
     "%s fazladan: tek bir sözcük verin (öğeyi dal belirliyor)"},

    // Screens of the terminal program: key help.
    {"tui.up", "up", "yukarı"},
    {"tui.down", "down", "aşağı"},
    {"tui.open", "open", "aç"},
    {"tui.back", "back", "geri"},
    {"tui.tab", "switch tab", "sekme değiştir"},
    {"tui.new", "new item", "yeni öğe"},
    {"tui.search", "search (TQL)", "ara (TQL)"},
    {"tui.comment", "comment", "yorum"},
    {"tui.browser", "open in browser", "tarayıcıda aç"},
    {"tui.refresh", "refresh", "yenile"},
    {"tui.send", "send", "gönder"},
    {"tui.help", "more keys", "diğer tuşlar"},
    {"tui.quit", "quit", "çık"},
    {"tui.keyState", "state", "durum"},
    {"tui.keyOwner", "owner", "sahip"},
    {"tui.keyPriority", "priority", "öncelik"},
    {"tui.keyBoard", "board / list", "pano / liste"},
    {"tui.keyCycle", "current cycle", "güncel döngü"},
    {"tui.left", "left", "sol"},
    {"tui.right", "right", "sağ"},
    {"tui.moveLeft", "to the state on the left", "soldaki duruma"},
    {"tui.moveRight", "to the state on the right", "sağdaki duruma"},

    // Screens of the terminal program: titles, columns and status lines.
    {"tui.noCycle", "%s has no current cycle", "%s projesinin güncel döngüsü yok"},
    {"tui.cycleTitle", "%s · %s (%d/%d done)", "%s · %s (%d/%d bitti)"},
    {"tui.more", "… %d more", "… %d daha"},
    {"tui.pickState", "%s: new state", "%s: yeni durum"},
    {"tui.pickOwner", "%s: owner", "%s: sahip"},
    {"tui.pickPriority", "%s: priority", "%s: öncelik"},
    {"tui.nobody", "nobody", "kimse"},
    {"tui.saved", "%s saved", "%s kaydedildi"},
    {"tui.moveWait", "%s not moved: the last change is still being saved",
     "%s taşınmadı: son değişiklik henüz kaydedilmedi"},
    {"tui.code", "Code", "Kod"},
    {"tui.state", "State", "Durum"},
    {"tui.priority", "Priority", "Öncelik"},
    {"tui.owner", "Owner", "Sahip"},
    {"tui.title", "Title", "Başlık"},
    {"tui.name", "Name", "Ad"},
    {"tui.status", "Status", "Durum"},
    {"tui.myWork", "My work", "İşlerim"},
    {"tui.projects", "Projects", "Projeler"},
    {"tui.nothingMine", "Nothing open is yours.", "Size ait açık iş yok."},
    {"tui.loading", "Loading…", "Yükleniyor…"},
    {"tui.comments", "Comments", "Yorumlar"},
    {"tui.commentOn", "Comment on %s", "%s için yorum"},
    {"tui.commentHint", "Markdown; @code mentions someone", "Markdown; @kod birini anar"},
    {"tui.searchFor", "Search: %s", "Arama: %s"},
};

// Number of messages. kPacked and kByKey each hold one slot per message, and every index below
// runs from 0 to kCount - 1.
constexpr size_t kCount = std::size(kMessages);

// The table above exists only while compiling. The program carries its texts
// as one block of characters and positions into it: a table of text views
// would hold a pointer per text for the loader to relocate at every start.
struct Packed {
  // One entry per message, at the same index as in kMessages. It holds the start and length of
  // each of the three texts in kText, counted in bytes, so a Turkish letter that UTF-8 encodes in
  // two bytes counts twice. Six 16-bit fields, twelve bytes in all, take the place of the three
  // views of a Message.
  uint16_t key, key_len, en, en_len, tr, tr_len;
};

// Total bytes of all keys and texts, with no separator or terminator between them. It sizes kText
// and is also the position just past its last byte.
constexpr size_t kTextSize = [] {
  size_t n = 0;
  // Counts bytes, not letters: "hata:" adds 5, but "düşük" adds 8 because each of its three
  // Turkish letters takes two bytes.
  for (const Message& m : kMessages) n += m.key.size() + m.en.size() + m.tr.size();
  return n;
}();
// Every stored position and length fits in 16 bits as long as this holds, since the largest value
// ever reached is the end position kTextSize itself. Adding texts beyond the bound stops the build
// here instead of letting positions wrap and point at the wrong bytes.
static_assert(kTextSize <= UINT16_MAX, "the catalogue outgrew its 16-bit positions");

// Copies each message's key, English and Turkish text one after another, in table order, into one
// array. Nothing separates them, so a text here is not null-terminated and can only be read
// through a view that carries its length. For example, the first message fills bytes 0 to 15 with
// "errorerror:hata:".
constexpr auto kText = [] {
  // Value-initialised with {} so that the array is fully initialised, as a constant expression
  // needs, before the loops fill every byte.
  std::array<char, kTextSize> text{};
  size_t n = 0;
  // This order (messages in table order, then key, English, Turkish within each) must match the
  // walk in kPacked below. That walk finds positions by adding the same lengths in the same
  // sequence, so any difference would shift every later position.
  for (const Message& m : kMessages)
    for (std::string_view part : {m.key, m.en, m.tr})
      for (char c : part) text[n++] = c;
  return text;
}();

// Records where each text landed in kText by adding up lengths in the same order kText was filled.
// For the first message this gives the key at 0 with length 5, the English at 5 with length 6, the
// Turkish at 11 with length 5, and the next key, "app.usage", starting at 16.
constexpr auto kPacked = [] {
  std::array<Packed, kCount> packed{};
  // Running position, kept in 16 bits like the stored positions. After the last part it equals
  // kTextSize.
  uint16_t n = 0;
  // Stores the running position and the part's length, then moves the position past the part. An
  // empty part gets length 0 at the position where the next part begins. The casts lose no bits
  // because the static_assert keeps every sum within kTextSize.
  auto place = [&n](std::string_view part, uint16_t& at, uint16_t& len) {
    at = n;
    len = static_cast<uint16_t>(part.size());
    n = static_cast<uint16_t>(n + part.size());
  };
  for (size_t i = 0; i < kCount; ++i) {
    place(kMessages[i].key, packed[i].key, packed[i].key_len);
    place(kMessages[i].en, packed[i].en, packed[i].en_len);
    place(kMessages[i].tr, packed[i].tr, packed[i].tr_len);
  }
  return packed;
}();

// Positions in the table ordered by key, sorted by the compiler so that a
// lookup is a binary search and start-up builds nothing.
constexpr auto kByKey = [] {
  // Starts as the identity order 0, 1, 2, … and is sorted by key with std::sort, which can run at
  // compile time since C++20. Keys compare by string_view's byte-wise lexicographic order, so for
  // example "ls.head" < "ls.more" < "ls.none" < "ls.usage".
  std::array<uint16_t, kCount> order{};
  for (size_t i = 0; i < kCount; ++i) order[i] = static_cast<uint16_t>(i);
  // The comparator reads kMessages directly, which is fine here because this sort only runs while
  // compiling. FindMessage searches with the same order through KeyOf, which reads the same bytes
  // from kText, so the sort and the search agree.
  std::sort(order.begin(), order.end(),
            [](uint16_t a, uint16_t b) { return kMessages[a].key < kMessages[b].key; });
  return order;
}();

// After sorting, equal keys sit next to each other, so comparing each key with the one before it
// finds any repeat in one pass. With a repeated key, lower_bound could only ever reach one of the
// copies, so the static_assert below stops the build instead.
constexpr bool KeysAreUnique() {
  for (size_t i = 1; i < kCount; ++i)
    if (kMessages[kByKey[i - 1]].key == kMessages[kByKey[i]].key) return false;
  // Also true for a table with zero or one message, since the loop then never runs.
  return true;
}
static_assert(KeysAreUnique(), "a key of the catalogue is listed twice");

// A view of len bytes starting at position at in kText. Because kText has static storage, the view
// stays valid for the whole run. Callers pass a position and length taken from kPacked, which
// keeps the view inside the block.
std::string_view TextAt(uint16_t at, uint16_t len) { return {kText.data() + at, len}; }

// Reads the key of message i from the packed block rather than from kMessages, so run-time lookups
// touch only kText and kPacked.
std::string_view KeyOf(uint16_t i) { return TextAt(kPacked[i].key, kPacked[i].key_len); }

// Rebuilds the three views of message i from its packed positions, each with its exact length, so
// callers never look for a terminator. An empty Turkish text comes back as an empty view, which
// the header's Message leaves for the caller to replace with the English text.
Message MessageAt(uint16_t i) {
  const Packed& p = kPacked[i];
  return {TextAt(p.key, p.key_len), TextAt(p.en, p.en_len), TextAt(p.tr, p.tr_len)};
}

}  // namespace

// Builds a new vector on every call, in the order the table lists its messages (grouped by command
// or screen), not in key order. Reserving kCount first means the push_back loop never reallocates.
// The vector owns only the views; their characters stay in kText.
std::vector<Message> Catalogue() {
  std::vector<Message> all;
  all.reserve(kCount);
  for (size_t i = 0; i < kCount; ++i) all.push_back(MessageAt(static_cast<uint16_t>(i)));
  return all;
}

// Binary-searches the key-sorted index with a comparator that takes an index on the left and the
// searched key on the right. lower_bound stops at the first key that is not less than the one
// asked for. For example, "ls.none" lands on its own entry, while "ls.zzz" lands on "mcp.usage",
// the next key in order.
std::optional<Message> FindMessage(std::string_view key) {
  auto it = std::lower_bound(kByKey.begin(), kByKey.end(), key,
                             [](uint16_t i, std::string_view k) { return KeyOf(i) < k; });
  // The end check comes first because *it would be out of range there. The equality check then
  // turns a near miss, such as "ls.zzz" landing on "mcp.usage", into nullopt.
  if (it == kByKey.end() || KeyOf(*it) != key) return std::nullopt;
  // The returned views point into kText, so they stay valid after the call and for the rest of the
  // program.
  return MessageAt(*it);
}

}  // namespace tavro::i18n
