// The names of the cloud recognition protocol, shared by the cloud plug-in and the reference
// service hwr-cloudd: request paths, request and answer headers, the XML answer's elements and the
// confirmation form's fields.
//
// A recognition is an HTTP POST of the raw stroke data to <requesturl>/Recognise with the header
// x-task-config and the common headers; a confirmation is a POST of the form
// "Result_Token=<escaped>&confirm_text=<escaped>" to <requesturl>/ConfirmResult with the common
// headers. Both are answered with an XML document whose root element's children carry the
// outcome. Every request is signed: x-session-key is the MD5 of x-request-date followed by the
// developer key of x-app-key (RequestSignature.h).
#pragma once

namespace cloudproto {

inline constexpr char kRecognisePath[] = "/Recognise";
inline constexpr char kConfirmPath[] = "/ConfirmResult";

// Request headers, in the order the plug-in writes them (x-task-config on recognitions only).
inline constexpr char kTaskConfigHeader[] = "x-task-config";
inline constexpr char kAppKeyHeader[] = "x-app-key";
inline constexpr char kUdidHeader[] = "x-udid";
inline constexpr char kSdkVersionHeader[] = "x-sdk-version";
inline constexpr char kTidHeader[] = "x-tid";
inline constexpr char kEidHeader[] = "x-eid";
inline constexpr char kUserIdHeader[] = "x-userid";
inline constexpr char kCallTypeHeader[] = "x-call-type";
inline constexpr char kRequestDateHeader[] = "x-request-date";
inline constexpr char kSessionKeyHeader[] = "x-session-key";

// Answer headers: the service's own time in milliseconds, and the gateway's time in seconds
// (fractional).
inline constexpr char kServiceTimeHeader[] = "time_used";
inline constexpr char kGatewayTimeHeader[] = "ngreq-time";

// Children of the answer's root element.
inline constexpr char kResCodeElement[] = "ResCode";
inline constexpr char kNumericResCodeElement[] = "res_code";  // read only without ResCode
inline constexpr char kResultTokenElement[] = "ResultToken";
inline constexpr char kResultTokenFallbackElement[] = "Result_Token";
inline constexpr char kResultCountElement[] = "ResultCount";
inline constexpr char kResultElement[] = "Result";
inline constexpr char kTextElement[] = "Text";      // child of Result
inline constexpr char kOffsetElement[] = "Offset";  // child of Result: numbers separated by ','
inline constexpr char kSuccess[] = "Success";

// Fields of the confirmation form.
inline constexpr char kTokenField[] = "Result_Token";
inline constexpr char kConfirmTextField[] = "confirm_text";

}  // namespace cloudproto
