// The generated records on the wire: what each presence kind writes, what
// fails a decoding, enumerations carrying any text, and realistic answers
// written back in declared order with sorted tables.
#include <gtest/gtest.h>

#include <functional>

#include "api/gen/enums.h"
#include "api/gen/records.h"

namespace tavro::api {
namespace {

// Returns the encoded text, or on failure the error text prefixed with "encode: ". A failing
// encode then shows up as a mismatch in the expectation, with its reason, instead of stopping the
// test.
template <class T>
std::string Encoded(const T& record) {
  auto out = json::Encode(record);
  // The result holds either the text or an error; it is dereferenced only when it holds text.
  return out ? *out : "encode: " + out.error().Text();
}

// Decodes into a default T and throws the record away, keeping only the status; it serves as the
// decode function in the strictness table below.
template <class T>
Status DecodeInto(std::string_view text) {
  // Default-constructed, so members the text does not mention keep their defaults.
  T record;
  return json::Decode(text, record);
}

// Decodes `text` into a T and writes it again.
template <class T>
std::string RoundTrip(std::string_view text) {
  T record;
  // A decoding failure returns its error text prefixed with "decode: ". That can never equal an
  // expected JSON text, so the comparison fails with the reason visible.
  if (auto st = json::Decode(text, record); !st) return "decode: " + st.error().Text();
  // Encoding the decoded record, not echoing the input, is what exposes member order, escapes and
  // number forms as the encoder writes them.
  return Encoded(record);
}

// One encoding case: a name shown through SCOPED_TRACE, a function that builds a record and
// returns its encoded text, and the exact text it must produce.
struct PresenceCase {
  const char* name;
  std::function<std::string()> encode;
  // Compared whole, so member order and spacing matter; the expected texts have no blanks between
  // tokens.
  const char* want;
};

// The cases contrast three kinds of member. Plain ones are always written with their zero value;
// nullable ones are written as null until set; optional ones are left out until set. Setting an
// optional member to false, zero or empty still writes it.
const PresenceCase kPresence[] = {
    {"ItemInAsTheSessionFillsIt",
     [] {
       // Fields left untouched here show the default written for each kind of member.
       ItemIn in;
       // fill() turns the table from null into an empty one, so attr writes {} while the untouched
       // nullable members write null.
       in.Attr.fill();
       // IsDraft and IsPrivate are not set here, so they are left out of the text entirely;
       // compare the next case.
       in.Priority = "none";
       in.StateId = 31;
       in.Title = "Fix login";
       // stateId and typeId are plain numbers, written even when zero, as the next case shows.
       in.TypeId = 2;
       return Encoded(in);
     },
     R"({"attr":{},"cycleId":null,"description":"","due":null,"estimate":null,"extRef":null,)"
     R"("ownerId":null,"parentId":null,"priority":"none","requesterId":null,"start":null,)"
     R"("stateId":31,"title":"Fix login","typeId":2})"},
    {"ItemInFlagsSetFalseAreWritten",
     [] {
       ItemIn in;
       // Set to false or zero, these members are written with those values, so presence is tracked
       // apart from the value: ownerId writes 0, not null.
       in.IsDraft = false;
       in.IsPrivate = false;
       in.OwnerId = 0;
       // A Date writes as a zero-padded year-month-day text.
       in.Due = Date{2024, 2, 29};
       // Everything not set here keeps its default, so stateId and typeId write 0 and title writes
       // "".
       return Encoded(in);
     },
     R"({"attr":null,"cycleId":null,"description":"","due":"2024-02-29","estimate":null,)"
     R"("extRef":null,"isDraft":false,"isPrivate":false,"ownerId":0,"parentId":null,)"
     R"("priority":"","requesterId":null,"start":null,"stateId":0,"title":"","typeId":0})"},
    {"CommentInBodyOnly", [] { return Encoded(CommentIn{.Body = "hi"}); },
     R"({"body":"hi","parentId":null})"},
    {"CommentInInternalFalse",
     [] { return Encoded(CommentIn{.Body = "hi", .Internal = false, .ParentId = 501}); },
     R"({"body":"hi","internal":false,"parentId":501})"},
    {"ItemPatchEmpty", [] { return Encoded(ItemPatch{}); }, "{}"},
    {"ItemPatchTitleOnly", [] { return Encoded(ItemPatch{.Title = "New title"}); },
     R"({"title":"New title"})"},
    {"ItemPatchZeroAndEmptyStillSet",
     [] {
       // A patch writes only what was set; the empty patch above writes {}.
       ItemPatch p;
       // Attr is an optional table: emplace() makes the member present and fill() makes the table
       // empty rather than null, giving "attr":{}.
       p.Attr.emplace().fill();
       // An empty description and a zero owner are still written because they were set.
       p.Description = "";
       p.OwnerId = 0;
       // Priority takes text outside its enumeration and writes it unchanged.
       p.Priority = "Urgent!";
       return Encoded(p);
     },
     R"({"attr":{},"description":"","ownerId":0,"priority":"Urgent!"})"},
    {"TypeDefaultsEmpty", [] { return Encoded(TypeDefaults{}); }, "{}"},
    {"SupportLinksEmpty", [] { return Encoded(SupportLinks{}); }, "{}"},
    {"KeyPlainDateTimesNeverNull", [] { return Encoded(Key{}); },
     R"({"createdAt":"0001-01-01T00:00:00Z","expiresAt":"0001-01-01T00:00:00Z","fullname":"",)"
     R"("id":0,"lastUsedAt":null,"name":"","prefix":"","readOnly":false,"revokedAt":null,)"
     R"("scopes":null,"userCode":"","userId":0,"userTyp":""})"},
    {"ErrorEmpty", [] { return Encoded(Error{}); },
     R"({"code":"","message":"","timestamp":"0001-01-01T00:00:00Z"})"},
    {"ErrorDataPresentButEmpty",
     [] {
       // Without Data, an Error writes only code, message and timestamp; emplace().fill() adds an
       // empty data table.
       Error e;
       e.Data.emplace().fill();
       return Encoded(e);
     },
     R"({"code":"","data":{},"message":"","timestamp":"0001-01-01T00:00:00Z"})"},
    {"ErrorDataSorted",
     [] {
       Error e;
       e.Code = "required";
       // Entries are added rule first, yet the output lists field first, since tables are written
       // sorted by key.
       e.Data.emplace();
       (*e.Data)["rule"] = "required";
       (*e.Data)["field"] = "title";
       // 250000000 nanoseconds write as .25 with trailing zeros dropped, and an offset of 7200
       // seconds writes as +02:00. The time stays in its own offset and is not moved to UTC.
       e.Timestamp = DateTime{2024, 5, 1, 10, 0, 0, 250000000, 7200};
       return Encoded(e);
     },
     R"({"code":"required","data":{"field":"title","rule":"required"},"message":"",)"
     R"("timestamp":"2024-05-01T10:00:00.25+02:00"})"},
    {"LinkInTagsNeverFilled", [] { return Encoded(LinkIn{.Url = "https://x.test"}); },
     R"({"description":"","projectId":null,"tags":null,"title":"","url":"https://x.test"})"},
    {"LinkInTagsFilledEmpty",
     [] {
       // Tags stays null unless filled; filling it with no entries writes [] instead.
       LinkIn l{.Url = "https://x.test"};
       l.Tags.fill();
       return Encoded(l);
     },
     R"({"description":"","projectId":null,"tags":[],"title":"","url":"https://x.test"})"},
    {"LinkItemsAbsentLeftOut", [] { return Encoded(Link{}); },
     R"({"authorId":0,"authorName":"","createdAt":"0001-01-01T00:00:00Z","description":"",)"
     R"("docId":null,"fetchError":"","fetchState":"","fetchedAt":null,"id":0,"projectId":null,)"
     R"("tags":null,"tagsSuggested":null,"title":"","updatedAt":null,"url":""})"},
    {"ConfTablesNeverFilled", [] { return Encoded(Conf{}); },
     R"({"holidayCountry":null,"notify":null,"notifyKeepDays":0,"trashDays":0,"workTime":null})"},
    {"DiagWithoutData", [] { return Encoded(Diag{.Code = "unknown_field", .Severity = "error"}); },
     R"({"code":"unknown_field","pos":{"end":0,"start":0},"severity":"error"})"},
    {"AgentFinishAllSix", [] { return Encoded(AgentFinish{.Cost = "0.000000"}); },
     R"({"cost":"0.000000","error":"","inputTokens":0,"outputTokens":0,"result":"","status":""})"},
    {"AgentClaimNoWork", [] { return Encoded(AgentClaim{}); }, R"({"work":null})"},
    {"AgentRunStepsAbsentLeftOut",
     [] {
       // Only the absence of a steps member is checked, so the rest of the AgentRun text is left
       // unpinned.
       AgentRun r;
       r.Id = 7;
       // Encoded always returns a string, so the search runs even after an encode error. A miss
       // returns the whole text, which then shows in the failed comparison.
       std::string s = Encoded(r);
       return std::string(s.find("\"steps\"") == std::string::npos ? "no steps" : s);
     },
     "no steps"},
};

// Each case runs under its name, so a failure points at the case.
TEST(Records, PresenceOnOutput) {
  for (const auto& tc : kPresence) {
    SCOPED_TRACE(tc.name);
    EXPECT_EQ(tc.encode(), tc.want);
  }
}

// One decoding case: a name, the function to decode with, the input text, and whether decoding
// must succeed.
struct RecordDecodeCase {
  const char* name;
  // A std::function, so the shared Item decoder and DecodeInto instantiations for other records
  // both fit.
  std::function<Status(std::string_view)> decode;
  const char* json;
  bool ok;
};

// Instantiates the helper for Item once so most rows below can share it; it converts to the
// std::function member.
const auto kItemRecord = DecodeInto<Item>;

// Decoding is lenient about presence but strict about shape. Null documents, null, unknown and
// missing members all pass. Any value of the wrong type or format fails the whole decode, however
// deep it sits and however many good members precede it. Integers must be plain digits: 12.0, 1e3,
// "12" and 9223372036854775808 (one past the largest signed 64-bit value) are refused. Dates need
// zero padding and no time part; date-times need a T separator and an offset.
const RecordDecodeCase kDecoding[] = {
    {"NullDocument", kItemRecord, "null", true},
    {"AllNulls", kItemRecord,
     R"({"id":null,"labels":null,"checklist":null,"due":null,"priority":null,"capture":null,"ai":null})",
     true},
    {"UnknownMembersIgnored", kItemRecord, R"({"nope":{"deep":[1,{"x":null}]},"Id":3})", true},
    {"AnyValueTakesAnything", kItemRecord, R"({"capture":[1,"a",{"b":null}],"attr":{"x":[1]}})", true},
    {"LeapDay", kItemRecord, R"({"due":"2024-02-29","createdAt":"2024-05-01T10:00:00.5+03:00"})", true},
    {"NegativeInteger", kItemRecord, R"({"id":-5})", true},
    {"WrongTypeNobodyReads", kItemRecord, R"({"code":"ABC-1","title":"ok","wbs":5})", false},
    {"WrongTypeAfterGoodMembers", kItemRecord, R"({"code":"ABC-1","title":"ok","spentM":[]})", false},
    {"IntegerWithFraction", kItemRecord, R"({"id":12.5})", false},
    {"IntegerWrittenWithPointZero", kItemRecord, R"({"id":12.0})", false},
    {"IntegerWithExponent", kItemRecord, R"({"id":1e3})", false},
    {"IntegerAsText", kItemRecord, R"({"id":"12"})", false},
    {"IntegerBeyond64Bits", kItemRecord, R"({"id":9223372036854775808})", false},
    {"DateThatDoesNotExist", kItemRecord, R"({"due":"2023-02-29"})", false},
    {"DateWithoutLeadingZeros", kItemRecord, R"({"due":"2024-2-9"})", false},
    {"DateWithTime", kItemRecord, R"({"due":"2024-02-29T00:00:00Z"})", false},
    {"DateAsNumber", kItemRecord, R"({"due":20240229})", false},
    {"DateTimeWithoutOffset", kItemRecord, R"({"createdAt":"2024-05-01T10:00:00"})", false},
    {"DateTimeWithBlank", kItemRecord, R"({"createdAt":"2024-05-01 10:00:00Z"})", false},
    {"DateTimeAsDate", kItemRecord, R"({"updatedAt":"2024-05-01"})", false},
    {"BoolAsNumber", kItemRecord, R"({"isDraft":1})", false},
    {"ListAsObject", kItemRecord, R"({"labels":{}})", false},
    {"TableAsList", kItemRecord, R"({"attr":[]})", false},
    {"TextTableWithNumber", kItemRecord, R"({"context":{"k":1}})", false},
    {"RecordAsList", kItemRecord, R"({"checklist":[1]})", false},
    {"EnumerationAsNumber", kItemRecord, R"({"priority":3})", false},
    {"DocumentAsList", kItemRecord, "[]", false},
    {"DocumentAsText", kItemRecord, R"("item")", false},
    {"DeepInRows", DecodeInto<ItemQueryOut>, R"({"items":[{"code":"A-1"},{"labels":[{"id":"7"}]}]})",
     false},
    {"DeepInStats", DecodeInto<ProjectList>, R"({"projects":[{"stats":{"lastActivity":"soon"}}]})",
     false},
    {"DeepInTableOfLists", DecodeInto<Current>,
     R"({"workspace":{"conf":{"workTime":{"mon":[{"start":9}]}}}})", false},
    {"ErrorTimestampNotRFC3339", DecodeInto<Error>, R"({"code":"x","timestamp":"1714557600"})",
     false},
    {"ErrorWithoutRequiredMembers", DecodeInto<Error>, R"({"details":"d"})", true},
};

// Each row is checked under its name.
TEST(Records, StrictDecoding) {
  for (const auto& tc : kDecoding) {
    SCOPED_TRACE(tc.name);
    // Calls through the std::function, which holds either the shared Item decoder or one for
    // another record.
    auto st = tc.decode(tc.json);
    // On a mismatch the message carries the error text, or "decoded" when a decode that should
    // have failed succeeded.
    EXPECT_EQ(st.has_value(), tc.ok) << (st ? std::string("decoded") : st.error().Text());
  }
}

// An enumeration field holds whatever text arrives. Valid() reports whether that text is one of
// the known values, and comparison works against plain strings.
TEST(Records, EnumerationFieldsCarryAnyText) {
  Item item;
  // ASSERT stops the test if decoding fails, so the checks below run only on a decoded item.
  ASSERT_TRUE(json::Decode(R"({"priority":"Critical!","stateCategory":"","typeBehavior":"epic"})",
                           item));
  // The unknown text is kept exactly, letter case and punctuation included.
  EXPECT_EQ(item.Priority, "Critical!");
  EXPECT_FALSE(item.Priority.Valid());
  // An empty text is accepted as well and reads back as empty.
  EXPECT_EQ(item.StateCategory, "");
  EXPECT_EQ(item.TypeBehavior, "epic");

  // The trailing blank in the sort field survives the round trip. desc is written before field
  // whatever the input order.
  EXPECT_EQ(RoundTrip<QuerySort>(R"({"field":"Updated ","desc":true})"),
            R"({"desc":true,"field":"Updated "})");
  // TypeDefaults writes only priority, its one member present, keeping the unknown value's case.
  EXPECT_EQ(RoundTrip<TypeDefaults>(R"({"priority":"URGENT"})"), R"({"priority":"URGENT"})");
  // Unknown status and user type texts round-trip as given. Every member absent from the input is
  // written with its zero value or null.
  EXPECT_EQ(RoundTrip<Member>(R"({"status":"banned","userTyp":"robot"})"),
            R"({"customerId":null,"customerName":null,"email":null,"fullname":"","id":0,)"
            R"("joinedAt":null,"roleCode":"","roleId":0,"roleName":"","status":"banned",)"
            R"("userCode":"","userId":0,"userTyp":"robot"})");
}

// Answers as the service might send them: members in any order and letter
// case, some missing, extra ones, escapes and number forms of its own.
// Written back, every field comes in declared order and tables sorted.
struct RoundTripCase {
  // trip is a plain function pointer. The texts are std::string because several inputs are built
  // by joining the row constants below.
  const char* name;
  std::string (*trip)(std::string_view);
  std::string in;
  std::string want;
};

const std::string kRowFull =
    R"({"id":90142,"code":"MOB-142","title":"Login fails with <SSO> & 2FA","wbs":"1.4.2",)"
    R"("attr":{"severity":"S2","customer_ref":"CR-88","points":3,"tags":["ios","login"],)"
    R"("approved":true,"ratio":1.50},"blockedBy":1,"canWrite":true,"archivedAt":null,)"
    R"("createdAt":"2024-03-18T09:12:44.120Z","creatorId":17,"creatorName":"Ay\u015fe Demir",)"
    R"("cycleId":9,"cycleName":"Sprint 14","due":"2024-04-02","estimate":"3","extRef":null,)"
    R"("isDraft":false,"isPrivate":false,"labels":[{"id":3,"name":"bug","color":"#e5484d",)"
    R"("groupName":null},{"id":8,"name":"ios","color":"#3e63dd","groupName":"Platform"}],)"
    R"("order":"a0V","ownerId":23,"ownerName":"Mehmet Kaya","parentCode":"MOB-120",)"
    R"("parentId":90120,"phaseCode":null,"phaseId":null,"phaseTitle":null,"priority":"high",)"
    R"("projectCode":"MOB","projectId":4,"projectName":"Mobile app","recurMode":null,)"
    R"("recurSchedule":null,"recurring":false,"requesterId":null,"requesterName":null,)"
    R"("slaCode":"P2","slaPausedAt":null,"slaResolutionDue":"2024-03-22T17:00:00+03:00",)"
    R"("slaResolvedAt":null,"slaRespondedAt":"2024-03-18T10:01:00Z",)"
    R"("slaResponseDue":"2024-03-18T13:12:44Z","snoozedUntil":null,"start":"2024-03-25",)"
    R"("stateCategory":"in_progress","stateColor":"#f5a524","stateId":31,"stateName":"In review",)"
    R"("subItems":{"total":5,"done":2},"typeBehavior":"item","typeCode":"bug",)"
    R"("typeColor":"#e5484d","typeIcon":"bug","typeId":2,"typeName":"Bug",)"
    R"("updatedAt":"2024-03-20T14:05:09.000123Z","updatedBy":"Mehmet Kaya","took":3})";
const std::string kRowFullOut =
    R"({"archivedAt":null,"attr":{"approved":true,"customer_ref":"CR-88","points":3,"ratio":1.5,)"
    R"("severity":"S2","tags":["ios","login"]},"blockedBy":1,"canWrite":true,"code":"MOB-142",)"
    R"("createdAt":"2024-03-18T09:12:44.12Z","creatorId":17,"creatorName":"Ayşe Demir",)"
    R"("cycleId":9,"cycleName":"Sprint 14","due":"2024-04-02","estimate":"3","extRef":null,)"
    R"("id":90142,"isDraft":false,"isPrivate":false,"labels":[{"color":"#e5484d",)"
    R"("groupName":null,"id":3,"name":"bug"},{"color":"#3e63dd","groupName":"Platform","id":8,)"
    R"("name":"ios"}],"order":"a0V","ownerId":23,"ownerName":"Mehmet Kaya",)"
    R"("parentCode":"MOB-120","parentId":90120,"phaseCode":null,"phaseId":null,"phaseTitle":null,)"
    R"("priority":"high","projectCode":"MOB","projectId":4,"projectName":"Mobile app",)"
    R"("recurMode":null,"recurSchedule":null,"recurring":false,"requesterId":null,)"
    R"("requesterName":null,"slaCode":"P2","slaPausedAt":null,)"
    R"("slaResolutionDue":"2024-03-22T17:00:00+03:00","slaResolvedAt":null,)"
    R"("slaRespondedAt":"2024-03-18T10:01:00Z","slaResponseDue":"2024-03-18T13:12:44Z",)"
    R"("snoozedUntil":null,"start":"2024-03-25","stateCategory":"in_progress",)"
    R"("stateColor":"#f5a524","stateId":31,"stateName":"In review",)"
    R"("subItems":{"done":2,"total":5},"title":"Login fails with \u003cSSO\u003e \u0026 2FA",)"
    R"("typeBehavior":"item","typeCode":"bug","typeColor":"#e5484d","typeIcon":"bug","typeId":2,)"
    R"("typeName":"Bug","updatedAt":"2024-03-20T14:05:09.000123Z","updatedBy":"Mehmet Kaya",)"
    R"("wbs":"1.4.2"})";

// A recurring row; the members the service left out come back as null.
const std::string kRowSparse =
    R"({"id":90143,"code":"MOB-143","title":"Weekly release notes","projectId":4,)"
    R"("projectCode":"MOB","projectName":"Mobile app","stateId":29,"stateName":"Todo",)"
    R"("stateCategory":"todo","stateColor":"#8b8d98","typeId":1,"typeCode":"task",)"
    R"("typeName":"Task","typeColor":"#3e63dd","typeIcon":"check","typeBehavior":"item",)"
    R"("priority":"none","recurring":true,"recurMode":"schedule",)"
    R"("recurSchedule":"FREQ=WEEKLY;BYDAY=FR","creatorId":17,"creatorName":null,"labels":[],)"
    R"("attr":{},"subItems":{"done":0,"total":0},"order":"a1","wbs":"2","blockedBy":0,)"
    R"("canWrite":false,"createdAt":"2024-03-01T08:00:00+03:00",)"
    R"("updatedAt":"2024-03-01T08:00:00+03:00"})";
// Members absent from the sparse row are still written: nullable ones as null, and plain ones such
// as isDraft as false.
const std::string kRowSparseOut =
    R"({"archivedAt":null,"attr":{},"blockedBy":0,"canWrite":false,"code":"MOB-143",)"
    R"("createdAt":"2024-03-01T08:00:00+03:00","creatorId":17,"creatorName":null,"cycleId":null,)"
    R"("cycleName":null,"due":null,"estimate":null,"extRef":null,"id":90143,"isDraft":false,)"
    R"("isPrivate":false,"labels":[],"order":"a1","ownerId":null,"ownerName":null,)"
    R"("parentCode":null,"parentId":null,"phaseCode":null,"phaseId":null,"phaseTitle":null,)"
    R"("priority":"none","projectCode":"MOB","projectId":4,"projectName":"Mobile app",)"
    R"("recurMode":"schedule","recurSchedule":"FREQ=WEEKLY;BYDAY=FR","recurring":true,)"
    R"("requesterId":null,"requesterName":null,"slaCode":null,"slaPausedAt":null,)"
    R"("slaResolutionDue":null,"slaResolvedAt":null,"slaRespondedAt":null,"slaResponseDue":null,)"
    R"("snoozedUntil":null,"start":null,"stateCategory":"todo","stateColor":"#8b8d98",)"
    R"("stateId":29,"stateName":"Todo","subItems":{"done":0,"total":0},)"
    R"("title":"Weekly release notes","typeBehavior":"item","typeCode":"task",)"
    R"("typeColor":"#3e63dd","typeIcon":"check","typeId":1,"typeName":"Task",)"
    R"("updatedAt":"2024-03-01T08:00:00+03:00","updatedBy":null,"wbs":"2"})";

// Member names in other letter case; labels null stays unfilled.
const std::string kRowOtherCase =
    R"({"ID":90150,"Code":"MOB-150","TITLE":"Beta ships","typeBehavior":"milestone",)"
    R"("PhaseId":2,"phaseCODE":"BETA","phaseTitle":"Beta","due":"2024-06-30","labels":null,)"
    R"("priority":"urgent","stateCategory":"backlog","isPrivate":true,)"
    R"("snoozedUntil":"2024-04-01T00:00:00Z"})";
// Members matched regardless of letter case come back under the record's spelling. Absent plain
// texts and numbers come back as "" and 0, the absent subItems record as zeros, and labels and
// attr stay null.
const std::string kRowOtherCaseOut =
    R"({"archivedAt":null,"attr":null,"blockedBy":0,"canWrite":false,"code":"MOB-150",)"
    R"("createdAt":null,"creatorId":0,"creatorName":null,"cycleId":null,"cycleName":null,)"
    R"("due":"2024-06-30","estimate":null,"extRef":null,"id":90150,"isDraft":false,)"
    R"("isPrivate":true,"labels":null,"order":"","ownerId":null,"ownerName":null,)"
    R"("parentCode":null,"parentId":null,"phaseCode":"BETA","phaseId":2,"phaseTitle":"Beta",)"
    R"("priority":"urgent","projectCode":"","projectId":0,"projectName":"","recurMode":null,)"
    R"("recurSchedule":null,"recurring":false,"requesterId":null,"requesterName":null,)"
    R"("slaCode":null,"slaPausedAt":null,"slaResolutionDue":null,"slaResolvedAt":null,)"
    R"("slaRespondedAt":null,"slaResponseDue":null,"snoozedUntil":"2024-04-01T00:00:00Z",)"
    R"("start":null,"stateCategory":"backlog","stateColor":"","stateId":0,"stateName":"",)"
    R"("subItems":{"done":0,"total":0},"title":"Beta ships","typeBehavior":"milestone",)"
    R"("typeCode":"","typeColor":"","typeIcon":"","typeId":0,"typeName":"","updatedAt":null,)"
    R"("updatedBy":null,"wbs":""})";

// Built at call time, since inputs and answers are joined from the row constants with +. In the
// Item case, 9007199254740993 stays exact. Inside attr, 1e21 writes as 1e+21 while 0.000001 and
// 1e-7 keep their form, and Alpha sorts before big because keys compare by byte, capitals first.
std::vector<RoundTripCase> RoundTripCases() {
  // CommentList reads reactions both as an object and as a list and writes each back as given.
  // ProjectList unescapes \/ in the url. Error writes an empty details it was sent but drops
  // suggestion and data given as null, and a null plain timestamp writes the zero date-time.
  // CLIToken without key writes a full zero Key record. Current sorts tables at every depth.
  return {
      {"ItemQueryOut", RoundTrip<ItemQueryOut>,
       R"({"items":[)" + kRowFull + "," + kRowSparse + "," + kRowOtherCase +
           R"(],"total":137,"estimate":"12.5","groups":null,"diags":[)"
           R"({"severity":"warning","code":"unknown_field","pos":{"start":0,"end":5},)"
           R"("data":{"field":"ownr","did_you_mean":"owner"}},)"
           R"({"severity":"info","code":"deprecated","pos":{"start":7,"end":12}}]})",
       R"({"diags":[{"code":"unknown_field","data":{"did_you_mean":"owner","field":"ownr"},)"
       R"("pos":{"end":5,"start":0},"severity":"warning"},{"code":"deprecated",)"
       R"("pos":{"end":12,"start":7},"severity":"info"}],"estimate":"12.5","groups":null,)"
       R"("items":[)" + kRowFullOut + "," + kRowSparseOut + "," + kRowOtherCaseOut +
           R"(],"total":137})"},
      {"Item", RoundTrip<Item>,
       R"({"id":9007199254740993,"code":"ABC-12","title":"Fix login",)"
       R"("ai":{"calls":4,"cost":"0.031200","inputTokens":5120,"outputTokens":880,"runs":1},)"
       R"("attr":{"zeta":null,"Alpha":"x","nested":{"b":[1,2.5,"three",false],"a":{}},)"
       R"("big":1e21,"small":0.000001,"tiny":1e-7,"int":42},)"
       R"("capture":{"subject":"Login broken","from":"mail","headers":{"X-Id":"m-1"}},)"
       R"("checklist":{"done":1,"total":3},"context":{"source":"mail","mailbox":"support"},)"
       R"("labels":[{"id":3,"name":"bug","color":"#e5484d","groupId":null,"groupName":null},)"
       R"({"id":12,"name":"P1","color":"#f00","groupId":5,"groupName":"Severity"}],)"
       R"("linked":{"done":0,"total":1},"refs":[{"id":77,"code":"ABC-7","title":"Auth rewrite"}],)"
       R"("priority":"blocker","stateCategory":"in_progress","typeBehavior":"item",)"
       R"("due":"2024-02-29","rolledDue":"2024-03-31","rolledStart":"2024-01-02","spentM":95,)"
       R"("createdAt":"2024-01-02T03:04:05Z","updatedAt":"2024-02-28T23:59:59.999999999-05:00",)"
       R"("deletedAt":null,"customerId":8,"customerName":"Acme Ltd",)"
       R"("description":"- [x] repro\n- [ ] fix\n- [ ] test","order":"b","wbs":"3",)"
       R"("stateId":5,"stateLabel":"Doing","stateName":"doing","projectId":1,)"
       R"("projectCode":"ABC","typeId":2,"typeCode":"bug","typeName":"Bug","creatorId":1,)"
       R"("creatorName":"Ada","ownerId":2,"ownerName":"Bob","isDraft":false,"isPrivate":true,)"
       R"("subItems":{"done":1,"total":2}})",
       R"({"ai":{"calls":4,"cost":"0.031200","inputTokens":5120,"outputTokens":880,"runs":1},)"
       R"("archivedAt":null,"attr":{"Alpha":"x","big":1e+21,"int":42,)"
       R"("nested":{"a":{},"b":[1,2.5,"three",false]},"small":0.000001,"tiny":1e-7,"zeta":null},)"
       R"("capture":{"from":"mail","headers":{"X-Id":"m-1"},"subject":"Login broken"},)"
       R"("checklist":{"done":1,"total":3},"code":"ABC-12",)"
       R"("context":{"mailbox":"support","source":"mail"},"createdAt":"2024-01-02T03:04:05Z",)"
       R"("creatorId":1,"creatorName":"Ada","customerId":8,"customerName":"Acme Ltd",)"
       R"("cycleId":null,"deletedAt":null,"description":"- [x] repro\n- [ ] fix\n- [ ] test",)"
       R"("due":"2024-02-29","estimate":null,"extRef":null,"id":9007199254740993,)"
       R"("isDraft":false,"isPrivate":true,"labels":[{"color":"#e5484d","groupId":null,)"
       R"("groupName":null,"id":3,"name":"bug"},{"color":"#f00","groupId":5,)"
       R"("groupName":"Severity","id":12,"name":"P1"}],"linked":{"done":0,"total":1},)"
       R"("order":"b","ownerId":2,"ownerName":"Bob","parentCode":null,"parentId":null,)"
       R"("parentTitle":null,"phaseCode":null,"phaseTitle":null,"priority":"blocker",)"
       R"("projectCode":"ABC","projectId":1,"refs":[{"code":"ABC-7","id":77,)"
       R"("title":"Auth rewrite"}],"requesterId":null,"requesterName":null,)"
       R"("rolledDue":"2024-03-31","rolledStart":"2024-01-02","slaCode":null,"slaPausedAt":null,)"
       R"("slaResolutionDue":null,"slaResolvedAt":null,"slaRespondedAt":null,)"
       R"("slaResponseDue":null,"snoozedUntil":null,"spentM":95,"start":null,)"
       R"("stateCategory":"in_progress","stateId":5,"stateLabel":"Doing","stateName":"doing",)"
       R"("subItems":{"done":1,"total":2},"title":"Fix login","typeBehavior":"item",)"
       R"("typeCode":"bug","typeId":2,"typeName":"Bug",)"
       R"("updatedAt":"2024-02-28T23:59:59.999999999-05:00","updatedBy":null,"wbs":"3"})"},
      {"CommentList", RoundTrip<CommentList>,
       R"({"comments":[{"id":501,"authorId":2,"authorName":"Bob","authorType":"user",)"
       R"("body":"Can't reproduce on 2.3 — @ada?","createdAt":"2024-03-18T10:15:00.500+03:00",)"
       R"("deleted":false,"edited":true,"internal":false,)"
       R"("mentions":[{"userId":1,"code":"ada","fullname":"Ada Lovelace"}],"parentId":null,)"
       R"("reactions":{"👍":[1,3],"🎉":[2]}},)"
       R"({"id":502,"authorId":0,"authorName":"Triage bot","authorType":"agent",)"
       R"("body":"Linked to ABC-7","createdAt":null,"deleted":true,"edited":false,)"
       R"("internal":true,"mentions":null,"parentId":501,"reactions":null},)"
       R"({"id":503,"authorName":"System","authorType":"system","body":"State changed",)"
       R"("mentions":[],"reactions":[]}]})",
       R"({"comments":[{"authorId":2,"authorName":"Bob","authorType":"user",)"
       R"("body":"Can't reproduce on 2.3 — @ada?","createdAt":"2024-03-18T10:15:00.5+03:00",)"
       R"("deleted":false,"edited":true,"id":501,"internal":false,)"
       R"("mentions":[{"code":"ada","fullname":"Ada Lovelace","userId":1}],"parentId":null,)"
       R"("reactions":{"🎉":[2],"👍":[1,3]}},)"
       R"({"authorId":0,"authorName":"Triage bot","authorType":"agent","body":"Linked to ABC-7",)"
       R"("createdAt":null,"deleted":true,"edited":false,"id":502,"internal":true,)"
       R"("mentions":null,"parentId":501,"reactions":null},)"
       R"({"authorId":0,"authorName":"System","authorType":"system","body":"State changed",)"
       R"("createdAt":null,"deleted":false,"edited":false,"id":503,"internal":false,)"
       R"("mentions":[],"parentId":null,"reactions":[]}]})"},
      {"ProjectList", RoundTrip<ProjectList>,
       R"({"projects":[{"id":4,"code":"MOB","name":"Mobile app","description":"iOS & Android",)"
       R"("status":"active","typ":"project","estimateScale":"points","requesters":"members",)"
       R"("health":"on_track","healthAt":"2024-03-15T12:00:00Z","color":"#3e63dd",)"
       R"("icon":"phone","leadId":23,"leadName":"Mehmet Kaya","itemPrefix":"MOB","itemDepth":3,)"
       R"("archiveAfterDays":30,"staleAfterDays":14,"staleStateId":null,"cycleAuto":true,)"
       R"("cycleDays":14,"cycleCooldownDays":2,"chatIn":false,"mailIn":true,)"
       R"("mailAddress":"mob@in.example.test","phaseGates":false,"crossRelations":true,)"
       R"("timeBillable":false,"parentId":null,"start":"2024-01-08","target":"2024-09-30",)"
       R"("createdAt":"2024-01-05T09:00:00Z","updatedAt":"2024-03-20T14:05:09Z",)"
       R"("archivedAt":null,"url":"https:\/\/app.example.test\/acme\/projects\/MOB",)"
       R"("stats":{"open":42,"done":118,"canceled":7,"overdue":3,"dueSoon":5,"doneLately":12,)"
       R"("lastActivity":"2024-03-20T14:05:09Z"},"supportLinks":{"telegram":"https://t.me/acme_mob"}},)"
       R"({"id":9,"code":"OPS","name":"Operations","description":"","status":"paused",)"
       R"("typ":"initiative","estimateScale":"hours","requesters":"anyone","health":null,)"
       R"("itemPrefix":"OPS","itemDepth":1,"url":"https://app.example.test/acme/projects/OPS"}]})",
       R"({"projects":[{"archiveAfterDays":30,"archivedAt":null,"chatIn":false,"code":"MOB",)"
       R"("color":"#3e63dd","createdAt":"2024-01-05T09:00:00Z","crossRelations":true,)"
       R"("cycleAuto":true,"cycleCooldownDays":2,"cycleDays":14,)"
       R"("description":"iOS \u0026 Android","estimateScale":"points","health":"on_track",)"
       R"("healthAt":"2024-03-15T12:00:00Z","icon":"phone","id":4,"itemDepth":3,)"
       R"("itemPrefix":"MOB","leadId":23,"leadName":"Mehmet Kaya",)"
       R"("mailAddress":"mob@in.example.test","mailIn":true,"name":"Mobile app","parentId":null,)"
       R"("phaseGates":false,"requesters":"members","staleAfterDays":14,"staleStateId":null,)"
       R"("start":"2024-01-08","stats":{"canceled":7,"done":118,"doneLately":12,"dueSoon":5,)"
       R"("lastActivity":"2024-03-20T14:05:09Z","open":42,"overdue":3},"status":"active",)"
       R"("supportLinks":{"telegram":"https://t.me/acme_mob"},"target":"2024-09-30",)"
       R"("timeBillable":false,"typ":"project","updatedAt":"2024-03-20T14:05:09Z",)"
       R"("url":"https://app.example.test/acme/projects/MOB"},)"
       R"({"archiveAfterDays":0,"archivedAt":null,"chatIn":false,"code":"OPS","color":null,)"
       R"("createdAt":null,"crossRelations":false,"cycleAuto":false,"cycleCooldownDays":0,)"
       R"("cycleDays":0,"description":"","estimateScale":"hours","health":null,"healthAt":null,)"
       R"("icon":null,"id":9,"itemDepth":1,"itemPrefix":"OPS","leadId":null,"leadName":null,)"
       R"("mailAddress":null,"mailIn":false,"name":"Operations","parentId":null,)"
       R"("phaseGates":false,"requesters":"anyone","staleAfterDays":0,"staleStateId":null,)"
       R"("start":null,"status":"paused","target":null,"timeBillable":false,"typ":"initiative",)"
       R"("updatedAt":null,"url":"https://app.example.test/acme/projects/OPS"}]})"},
      {"ErrorWithEveryMember", RoundTrip<Error>,
       R"({"data":{"rule":"required","field":"title"},"requestId":"r-1","details":"",)"
       R"("code":"required","message":"Title is required","path":"/v1/ws/acme/items",)"
       R"("suggestion":null,"key":"k","timestamp":"2024-05-01T10:00:00.250+02:00"})",
       R"({"code":"required","data":{"field":"title","rule":"required"},"details":"","key":"k",)"
       R"("message":"Title is required","path":"/v1/ws/acme/items","requestId":"r-1",)"
       R"("timestamp":"2024-05-01T10:00:00.25+02:00"})"},
      {"ErrorDataEmpty", RoundTrip<Error>, R"({"code":"invalid_input","data":{}})",
       R"({"code":"invalid_input","data":{},"message":"","timestamp":"0001-01-01T00:00:00Z"})"},
      {"ErrorDataNull", RoundTrip<Error>, R"({"code":"x","data":null,"timestamp":null})",
       R"({"code":"x","message":"","timestamp":"0001-01-01T00:00:00Z"})"},
      {"LinkWithEmptyItems", RoundTrip<Link>,
       R"({"id":1,"url":"https://x.test","createdAt":"2024-01-01T00:00:00Z","tags":["a"],)"
       R"("fetchState":"pending","items":[]})",
       R"({"authorId":0,"authorName":"","createdAt":"2024-01-01T00:00:00Z","description":"",)"
       R"("docId":null,"fetchError":"","fetchState":"pending","fetchedAt":null,"id":1,)"
       R"("items":[],"projectId":null,"tags":["a"],"tagsSuggested":null,"title":"",)"
       R"("updatedAt":null,"url":"https://x.test"})"},
      {"CLITokenWithoutKey", RoundTrip<CLIToken>,
       R"({"token":"tv_1","user":{"id":3,"name":"Ada","code":"ada"},)"
       R"("workspace":{"id":1,"name":"Acme","slug":"acme"}})",
       R"({"key":{"createdAt":"0001-01-01T00:00:00Z","expiresAt":"0001-01-01T00:00:00Z",)"
       R"("fullname":"","id":0,"lastUsedAt":null,"name":"","prefix":"","readOnly":false,)"
       R"("revokedAt":null,"scopes":null,"userCode":"","userId":0,"userTyp":""},"token":"tv_1",)"
       R"("user":{"code":"ada","id":3,"name":"Ada"},"workspace":{"id":1,"name":"Acme",)"
       R"("slug":"acme"}})"},
      {"CurrentWithNestedTables", RoundTrip<Current>,
       R"({"memberId":5,"roleCode":"admin","permissions":["item.read"],)"
       R"("brand":{"accent":"#123456"},"workspace":{"id":1,"slug":"acme","name":"Acme",)"
       R"("lang":"tr","timeZone":"Europe/Istanbul","weekStart":1,"isActive":true,)"
       R"("conf":{"trashDays":30,"notifyKeepDays":90,"holidayCountry":"TR",)"
       R"("notify":{"mention":{"push":"off","mail":"on"},"assign":{"mail":"off"}},)"
       R"("workTime":{"tue":[{"start":"09:00","end":"18:00"}],)"
       R"("mon":[{"start":"09:00","end":"12:30"},{"start":"13:30","end":"18:00"}],"sat":[]}}}})",
       R"({"brand":{"accent":"#123456","logo":null},"memberId":5,"permissions":["item.read"],)"
       R"("roleCode":"admin","workspace":{"conf":{"holidayCountry":"TR",)"
       R"("notify":{"assign":{"mail":"off"},"mention":{"mail":"on","push":"off"}},)"
       R"("notifyKeepDays":90,"trashDays":30,"workTime":{"mon":[{"end":"12:30","start":"09:00"},)"
       R"({"end":"18:00","start":"13:30"}],"sat":[],"tue":[{"end":"18:00","start":"09:00"}]}},)"
       R"("createdAt":null,"id":1,"isActive":true,"lang":"tr","name":"Acme","slug":"acme",)"
       R"("timeZone":"Europe/Istanbul","weekStart":1}})"},
      {"AgentClaimWithoutWork", RoundTrip<AgentClaim>, "{}", R"({"work":null})"},
  };
}

// Both the expected answer and its stability are checked per case.
TEST(Records, RoundTrips) {
  for (const auto& tc : RoundTripCases()) {
    SCOPED_TRACE(tc.name);
    // The service-style input must encode to the expected answer.
    EXPECT_EQ(tc.trip(tc.in), tc.want);
    // What was written reads back to the same text.
    EXPECT_EQ(tc.trip(tc.want), tc.want);
  }
}

// 9007199254740993 is one more than 2 to the 53rd, which a double cannot hold, and the parent is
// the largest signed 64-bit value. Both must come back exact, so integers must not pass through a
// double on the way in.
TEST(Records, LargeIdentifiersStayExact) {
  Item item;
  ASSERT_TRUE(json::Decode(R"({"id":9007199254740993,"parentId":9223372036854775807})", item));
  EXPECT_EQ(item.Id, 9007199254740993);
  EXPECT_EQ(item.ParentId, INT64_MAX);
}

// Builds the enumeration from raw text and asks whether that text is one of its known values.
template <class E>
bool IsValid(const char* text) {
  return E(text).Valid();
}

// One validity case: the enumeration's name for the trace, the check instantiated for it, the
// text, and the expected answer.
struct ValidCase {
  const char* enumeration;
  bool (*valid)(const char*);
  const char* text;
  bool want;
};

// Matching is exact. A different letter case, a leading or trailing blank, a shorter or longer
// spelling such as f or fss, another separator, and the empty text are all not valid.
const ValidCase kValid[] = {
    {"ItemPriority", IsValid<ItemPriority>, "urgent", true},
    {"ItemPriority", IsValid<ItemPriority>, "none", true},
    {"ItemPriority", IsValid<ItemPriority>, "Urgent", false},
    {"ItemPriority", IsValid<ItemPriority>, "urgent ", false},
    {"ItemPriority", IsValid<ItemPriority>, " urgent", false},
    {"ItemPriority", IsValid<ItemPriority>, "", false},
    {"DependencyType", IsValid<DependencyType>, "ff", true},
    {"DependencyType", IsValid<DependencyType>, "fs", true},
    {"DependencyType", IsValid<DependencyType>, "sf", true},
    {"DependencyType", IsValid<DependencyType>, "ss", true},
    {"DependencyType", IsValid<DependencyType>, "f", false},
    {"DependencyType", IsValid<DependencyType>, "fss", false},
    {"StateApprovalRule", IsValid<StateApprovalRule>, "all", true},
    {"StateApprovalRule", IsValid<StateApprovalRule>, "any", true},
    {"StateApprovalRule", IsValid<StateApprovalRule>, "none", true},
    {"ProjectHealth", IsValid<ProjectHealth>, "at_risk", true},
    {"ProjectHealth", IsValid<ProjectHealth>, "off_track", true},
    {"ProjectHealth", IsValid<ProjectHealth>, "on_track", true},
    {"ProjectHealth", IsValid<ProjectHealth>, "at risk", false},
    {"ProjectHealth", IsValid<ProjectHealth>, "", false},
    {"QuerySortField", IsValid<QuerySortField>, "wbs", true},
    {"QuerySortField", IsValid<QuerySortField>, "sla", true},
    {"QuerySortField", IsValid<QuerySortField>, "updated_at", false},
    {"NewCaptureInSource", IsValid<NewCaptureInSource>, "cli", true},
    {"NewCaptureInSource", IsValid<NewCaptureInSource>, "tui", true},
    {"NewCaptureInSource", IsValid<NewCaptureInSource>, "CLI", false},
    {"PackageInKind", IsValid<PackageInKind>, "go", true},
    {"PackageInKind", IsValid<PackageInKind>, "golang", false},
    {"ItemRowStateCategory", IsValid<ItemRowStateCategory>, "in_progress", true},
    {"ItemRowStateCategory", IsValid<ItemRowStateCategory>, "in-progress", false},
    {"ItemRowRecurMode", IsValid<ItemRowRecurMode>, "schedule", true},
    {"ItemRowRecurMode", IsValid<ItemRowRecurMode>, "", false},
};

// The trace quotes the text, so blanks in it are visible when a case fails.
TEST(Records, EnumerationValid) {
  for (const auto& tc : kValid) {
    SCOPED_TRACE(std::string(tc.enumeration) + " \"" + tc.text + "\"");
    EXPECT_EQ(tc.valid(tc.text), tc.want);
  }
}

}  // namespace
}  // namespace tavro::api
