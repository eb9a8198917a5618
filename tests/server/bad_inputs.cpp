/*
 * Builds the fixed table of requests the server must refuse, each row holding a name, an HTTP
 * method, a path, a raw body and the status expected back, plus a ready-made sign-in body. The
 * table lives in a function-local static, so it is built once on first call and every caller
 * shares the same rows by const reference. The placeholders stay in the strings; the caller swaps
 * them for real ids before sending. Rows expect 400 for bodies that fail validation, 404 for task
 * or device ids the caller cannot reach and for unknown routes, and 405 for a known route under a
 * method it lacks.
 */
#include "bad_inputs.h"

namespace testing {

// Requests that must be refused. Paths may hold {id} (the caller's own task), {other} (another
// account's task) and {otherDevice} (another account's device); bodies {id} and {other}.
const QList<BadInput>& badInputs() {
    // Length rows build their strings with QByteArray(n, 'x'), so "text 121" sends exactly 121
    // characters and "description 501" sends 501. Raw string literals keep backslashes, so in
    // "text with newline" the JSON parser itself decodes the \n into a real newline. "id too long"
    // has 22 digits, more than the 19 that fit in a signed 64-bit integer. Bodies are raw bytes
    // and are not checked as JSON here, which lets the malformed and empty rows exist.
    static const QList<BadInput> list{
        {"malformed JSON", "POST", "/api/tasks", "{\"text\": ", 400},
        {"array body", "POST", "/api/tasks", "[]", 400},
        {"empty body", "POST", "/api/tasks", "", 400},
        {"missing text", "POST", "/api/tasks", R"({"targetCount":1})", 400},
        {"text number", "POST", "/api/tasks", R"({"text":5})", 400},
        {"text blank", "POST", "/api/tasks", R"({"text":"   "})", 400},
        {"text 121", "POST", "/api/tasks", "{\"text\":\"" + QByteArray(121, 'x') + "\"}", 400},
        {"text with newline", "POST", "/api/tasks", R"({"text":"a\nb"})", 400},
        {"description 501", "POST", "/api/tasks",
         "{\"text\":\"a\",\"description\":\"" + QByteArray(501, 'x') + "\"}", 400},
        {"description number", "POST", "/api/tasks", R"({"text":"a","description":1})", 400},
        {"type tomorrow", "POST", "/api/tasks", R"({"text":"a","type":"tomorrow"})", 400},
        {"target 0", "POST", "/api/tasks", R"({"text":"a","targetCount":0})", 400},
        {"target 10", "POST", "/api/tasks", R"({"text":"a","targetCount":10})", 400},
        {"target fraction", "POST", "/api/tasks", R"({"text":"a","targetCount":2.5})", 400},
        {"target string", "POST", "/api/tasks", R"({"text":"a","targetCount":"3"})", 400},
        {"due month 13", "POST", "/api/tasks", R"({"text":"a","dueDate":"2025-13-01"})", 400},
        {"due short form", "POST", "/api/tasks", R"({"text":"a","dueDate":"2025-3-7"})", 400},
        {"due 30 February", "POST", "/api/tasks", R"({"text":"a","dueDate":"2025-02-30"})", 400},
        {"due SQL", "POST", "/api/tasks", R"({"text":"a","dueDate":"2025-01-01' OR '1'='1"})", 400},
        {"repeat missing", "POST", "/api/tasks", R"({"text":"a","type":"repeat"})", 400},
        {"repeat string", "POST", "/api/tasks", R"({"text":"a","type":"repeat","repeat":"daily"})",
         400},
        {"kind yearly", "POST", "/api/tasks",
         R"({"text":"a","type":"repeat","repeat":{"kind":"yearly"}})", 400},
        {"weekday 7", "POST", "/api/tasks",
         R"({"text":"a","type":"repeat","repeat":{"kind":"weekly","weekdays":[7]}})", 400},
        {"weekday string", "POST", "/api/tasks",
         R"({"text":"a","type":"repeat","repeat":{"kind":"weekly","weekdays":["1"]}})", 400},
        {"no weekdays", "POST", "/api/tasks",
         R"({"text":"a","type":"repeat","repeat":{"kind":"weekly","weekdays":[]}})", 400},
        {"month day 32", "POST", "/api/tasks",
         R"({"text":"a","type":"repeat","repeat":{"kind":"monthly","monthDay":32}})", 400},
        {"reminder negative", "POST", "/api/tasks", R"({"text":"a","reminderAt":-5})", 400},
        {"update target 0", "PUT", "/api/tasks/{id}", R"({"targetCount":0})", 400},
        {"update to repeat without rule", "PUT", "/api/tasks/{id}", R"({"type":"repeat"})", 400},
        {"check negative", "PATCH", "/api/tasks/{id}/check", R"({"checkedCount":-1})", 400},
        {"check string", "PATCH", "/api/tasks/{id}/check", R"({"checkedCount":"2"})", 400},
        {"check missing", "PATCH", "/api/tasks/{id}/check", R"({})", 400},
        {"reorder not array", "PUT", "/api/tasks/order", R"({"ids":"1,2"})", 400},
        {"reorder twice", "PUT", "/api/tasks/order", R"({"ids":[{id},{id}]})", 400},
        {"reorder foreign id", "PUT", "/api/tasks/order", R"({"ids":[{other},{id}]})", 400},
        {"streak bad date", "PUT", "/api/streak", R"({"completedDates":["2025-02-30"]})", 400},
        {"streak number", "PUT", "/api/streak", R"({"completedDates":[20250301]})", 400},
        {"streak missing", "PUT", "/api/streak", R"({"startDate":"2025-01-01"})", 400},
        {"other's task update", "PUT", "/api/tasks/{other}", R"({"text":"mine now"})", 404},
        {"other's task delete", "DELETE", "/api/tasks/{other}", "", 404},
        {"other's task check", "PATCH", "/api/tasks/{other}/check", R"({"checkedCount":1})", 404},
        {"other's task pickup", "POST", "/api/tasks/{other}/pickup", "", 404},
        {"other's task postpone", "POST", "/api/tasks/{other}/postpone", "", 404},
        {"id with SQL", "PUT", "/api/tasks/1%20OR%201=1", R"({"text":"x"})", 404},
        {"id too long", "DELETE", "/api/tasks/1234567890123456789012", "", 404},
        {"unknown route", "GET", "/api/nothing", "", 404},
        {"outside the API", "GET", "/etc/passwd", "", 404},
        {"wrong method", "DELETE", "/api/tasks", "", 405},
        {"login SQL e-mail", "POST", "/api/auth/login", R"({"email":"' OR 1=1 --","password":"x"})",
         400},
        {"login password number", "POST", "/api/auth/login",
         R"({"email":"a@b.co","password":12345678})", 400},
        {"code request SQL e-mail", "POST", "/api/auth/send-verification-code",
         R"({"email":"a@b.co'; DROP TABLE users; --","lang":"en"})", 400},
        {"register code letters", "POST", "/api/auth/register",
         R"({"email":"x@y.co","password":"secret123","verificationCode":"12ab56"})", 400},
        {"claim without token", "POST", "/api/auth/claim-guest", R"({})", 400},
        {"revoke other's device", "DELETE", "/api/devices/{otherDevice}", "", 404},
    };
    // The static outlives every call, so the returned reference stays valid for the whole run.
    return list;
}

// Returned by value on each call, so a caller may change its copy freely.
QByteArray pageLoginBody() {
    return R"({"email":"page@example.com","password":"secret123","turnstileToken":""})";
}

} // namespace testing
