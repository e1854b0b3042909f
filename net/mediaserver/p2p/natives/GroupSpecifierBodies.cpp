// net/mediaserver/p2p/natives/GroupSpecifierBodies.cpp
//
// The members of GroupSpecifier written in script code, over the option
// slots of GroupSpecifierText and the groupspec helpers; a helper's failure
// becomes the script error it names (ArgumentError or RangeError, empty
// message unless the helper gives one).
#include "net/mediaserver/p2p/natives/GroupSpecifierObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "net/access/SecurityContext.h"
#include "net/mediaserver/p2p/NetGroupCalls.h"
#include "net/mediaserver/p2p/RtmfpRandomSource.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string>

namespace tvmplus {

namespace {

// A null string becomes an empty one, so callers that pass script arguments straight through treat
// null passwords, salts, sources and peer IDs as empty. Where null must be an error, requiredText
// is used instead.
std::string utf8(String* text)
{
    if (!text)
        return std::string();
    StringUtf8Copy copy(text);
    // The length is passed explicitly, so a zero byte inside the text does not cut it short. The
    // result is a copy because the UTF-8 buffer goes away on return.
    return std::string(copy.c_str(), size_t(copy.length()));
}

String* textOf(TvmCore* core, const std::string& text)
{
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

// Call it only with a failed status: a status that is ok would still throw, as an ArgumentError,
// since anything but kRange takes that branch.
[[noreturn]] void raise(Toplevel* toplevel, const GroupspecStatus& status)
{
    ClassClosure* type
        = toplevel->builtinClass(status.error == GroupspecError::kRange ? builtinlib::classes::RangeError
                                                                        : builtinlib::classes::ArgumentError);
    TvmCore* core = toplevel->core();
    // Slot 0 is the receiver and is not counted, so construct is told 2 arguments: the message and
    // an error id of 0.
    Atom argv[3] = { type->toAtom(), textOf(core, status.message)->toAtom(), intToAtom(0) };
    core->throwAtom(type->construct(2, argv));
}

// Lets a body return a helper's result in one expression: a failure throws from here and the
// return is not reached.
String* checked(Toplevel* toplevel, const GroupspecResult& result)
{
    if (!result.ok())
        raise(toplevel, result.status);
    return textOf(toplevel->core(), result.text);
}

// A null address reads as a null reference, as reading its text would.
std::string requiredText(Toplevel* toplevel, String* text)
{
    // Must come before utf8, which would quietly turn the null into an empty address.
    if (!text)
        toplevel->throwTypeError(1009);
    return utf8(text);
}

// Keeps a port that was left out apart from port 0: undefined gives no value, while 0 gives 0.0.
// The number is not range-checked here; a bad one comes back as the helper's failed status.
groupspec::PortArgument portOf(TvmCore* core, Atom port)
{
    if (atomIsNullOrUndefined(port))
        return std::nullopt;
    return core->atomToNumber(port);
}

std::string bytesOf(Toplevel* toplevel, ByteArrayObject* bytes)
{
    if (!bytes)
        toplevel->throwTypeError(1009);
    const uint8_t* data = bytes->store().readableBuffer();
    // Copies the whole array from its first byte, whatever its read position, so the callers work
    // on bytes that script can no longer change.
    return std::string(reinterpret_cast<const char*>(data), bytes->getLength());
}

// Two digits for each UTF-8 byte, not for each character: "ab" gives 6162, and a character of
// three bytes gives six digits.
std::string hexOfText(const std::string& text)
{
    return groupspec::bytesHex(text);
}

} // namespace

// --- Natives -------------------------------------------------------------------------------

String* GroupSpecifierClass::calcSHA256Digest(ByteArrayObject* data)
{
    const std::string bytes = bytesOf(toplevel(), data);
    // The digest text comes from netGroupMessageId, so a change to that function's format also
    // changes what script sees from SHA256.
    const std::string digest
        = netGroupMessageId(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Built from a C string, so the digest has to be plain text with no zero bytes.
    return core()->internString(core()->newStringLatin1(digest.c_str()));
}

String* GroupSpecifierClass::GetCryptoRandomString(uint32_t n)
{
    RtmfpRandomSource* random = new RtmfpRandomSource;
    const std::optional<std::string> text = groupspec::cryptoRandomString(n, random);
    // The source is reference counted, so it is released rather than deleted. This happens before
    // the result is tested, so both outcomes drop it.
    random->release();
    // When the helper yields no value, script gets null and no error is thrown.
    return text ? core()->internString(core()->newStringLatin1(text->c_str())) : nullptr;
}

// Read from the security context current at the time of the call, with 0 when there is none. The
// constructor passes it on to the specifier text.
int32_t GroupSpecifierObject::getQmvVersion()
{
    SecurityContext* context = static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
    return context ? context->qmvVersion() : 0;
}

// --- Instance members ----------------------------------------------------------------------

void GroupSpecifier_construct(GroupSpecifierObject* self, String* p_name, MethodEnv* env)
{
    BodyScope s(env);
    // The base constructor runs first, with no arguments, before the option text is filled in.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // A null name arrives as an empty one. GroupSpecifierFuzz.cpp holds construct to failing for
    // an empty name alone, which raise then turns into a script error.
    const GroupspecStatus status = self->text().construct(utf8(p_name), self->getQmvVersion());
    if (!status.ok())
        raise(s.toplevel(), status);
}

// Each flag: its option in its slot when true, empty when false.
bool GroupSpecifier_get_routingEnabled(GroupSpecifierObject* self, MethodEnv*)
{
    return self->text().routingEnabled();
}

void GroupSpecifier_set_routingEnabled(GroupSpecifierObject* self, bool p_value, MethodEnv*)
{
    self->text().setRoutingEnabled(p_value);
}

bool GroupSpecifier_get_multicastEnabled(GroupSpecifierObject* self, MethodEnv*)
{
    return self->text().multicastEnabled();
}

void GroupSpecifier_set_multicastEnabled(GroupSpecifierObject* self, bool p_value, MethodEnv*)
{
    self->text().setMulticastEnabled(p_value);
}

bool GroupSpecifier_get_objectReplicationEnabled(GroupSpecifierObject* self, MethodEnv*)
{
    return self->text().objectReplicationEnabled();
}

void GroupSpecifier_set_objectReplicationEnabled(GroupSpecifierObject* self, bool p_value, MethodEnv*)
{
    self->text().setObjectReplicationEnabled(p_value);
}

bool GroupSpecifier_get_postingEnabled(GroupSpecifierObject* self, MethodEnv*)
{
    return self->text().postingEnabled();
}

void GroupSpecifier_set_postingEnabled(GroupSpecifierObject* self, bool p_value, MethodEnv*)
{
    self->text().setPostingEnabled(p_value);
}

bool GroupSpecifier_get_serverChannelEnabled(GroupSpecifierObject* self, MethodEnv*)
{
    return self->text().serverChannelEnabled();
}

void GroupSpecifier_set_serverChannelEnabled(GroupSpecifierObject* self, bool p_value, MethodEnv*)
{
    self->text().setServerChannelEnabled(p_value);
}

bool GroupSpecifier_get_peerToPeerDisabled(GroupSpecifierObject* self, MethodEnv*)
{
    return self->text().peerToPeerDisabled();
}

// The sense is reversed here: true puts the option in, and false, which allows peer-to-peer,
// leaves the slot empty.
void GroupSpecifier_set_peerToPeerDisabled(GroupSpecifierObject* self, bool p_value, MethodEnv*)
{
    self->text().setPeerToPeerDisabled(p_value);
}

bool GroupSpecifier_get_ipMulticastMemberUpdatesEnabled(GroupSpecifierObject* self, MethodEnv*)
{
    return self->text().ipMulticastMemberUpdatesEnabled();
}

void GroupSpecifier_set_ipMulticastMemberUpdatesEnabled(GroupSpecifierObject* self, bool p_value, MethodEnv*)
{
    self->text().setIpMulticastMemberUpdatesEnabled(p_value);
}

// Null and empty are the same for both arguments, so script can leave out the salt by passing
// null.
void GroupSpecifier_setPublishPassword(
    GroupSpecifierObject* self, String* p_password, String* p_salt, MethodEnv*)
{
    self->text().setPublishPassword(utf8(p_password), utf8(p_salt));
}

void GroupSpecifier_setPostingPassword(
    GroupSpecifierObject* self, String* p_password, String* p_salt, MethodEnv*)
{
    self->text().setPostingPassword(utf8(p_password), utf8(p_salt));
}

void GroupSpecifier_addIPMulticastAddress(
    GroupSpecifierObject* self, String* p_address, Atom p_port, String* p_source, MethodEnv* env)
{
    BodyScope s(env);
    // A null address throws while the arguments are being built, before the specifier is touched.
    // A null source is passed as an empty one.
    const GroupspecStatus status = self->text().addIPMulticastAddress(
        requiredText(s.toplevel(), p_address), portOf(s.core(), p_port), utf8(p_source));
    // Throwing here leaves the object usable: a failed address must not alter the specifier's
    // text, a rule GroupSpecifierFuzz.cpp checks by comparing toString before and after.
    if (!status.ok())
        raise(s.toplevel(), status);
}

// The ID is passed on as given, without conversion to hex, so it should already be hex digits as
// peer IDs are.
void GroupSpecifier_addBootstrapPeer(GroupSpecifierObject* self, String* p_peerID, MethodEnv*)
{
    self->text().addBootstrapPeer(utf8(p_peerID));
}

void GroupSpecifier_clearIPMulticastAddresses(GroupSpecifierObject* self, MethodEnv*)
{
    self->text().clearIPMulticastAddresses();
}

void GroupSpecifier_clearBootstrapPeers(GroupSpecifierObject* self, MethodEnv*)
{
    self->text().clearBootstrapPeers();
}

void GroupSpecifier_makeUnique(GroupSpecifierObject* self, MethodEnv*)
{
    // Same ownership as in GetCryptoRandomString: the source is needed only for this call and is
    // released straight after it.
    RtmfpRandomSource* random = new RtmfpRandomSource;
    self->text().makeUnique(random);
    random->release();
}

int32_t GroupSpecifier_get_minGroupspecVersion(GroupSpecifierObject* self, MethodEnv*)
{
    return self->text().minGroupspecVersion();
}

void GroupSpecifier_set_minGroupspecVersion(GroupSpecifierObject* self, int32_t p_value, MethodEnv*)
{
    self->text().setMinGroupspecVersion(p_value);
}

String* GroupSpecifier_groupspecWithAuthorizations(GroupSpecifierObject* self, MethodEnv*)
{
    return textOf(self->core(), self->text().groupspecWithAuthorizations());
}

// The text starts with "G:", followed by the options.
String* GroupSpecifier_groupspecWithoutAuthorizations(GroupSpecifierObject* self, MethodEnv*)
{
    return textOf(self->core(), self->text().groupspecWithoutAuthorizations());
}

// Whole options back to back in lower-case hex, without the "G:" prefix, and possibly empty.
String* GroupSpecifier_groupspecExtras(GroupSpecifierObject* self, MethodEnv*)
{
    return textOf(self->core(), self->text().groupspecExtras());
}

// Same form as groupspecExtras: bare options with no prefix.
String* GroupSpecifier_authorizations(GroupSpecifierObject* self, MethodEnv*)
{
    return textOf(self->core(), self->text().authorizations());
}

String* GroupSpecifier_toString(GroupSpecifierObject* self, MethodEnv*)
{
    return textOf(self->core(), self->text().toString());
}

// --- Static members ------------------------------------------------------------------------

int32_t GroupSpecifier_get_maxSupportedGroupspecVersion(GroupSpecifierClass*, MethodEnv*)
{
    return groupspec::kMaxSupportedVersion;
}

// The password's bytes are turned into hex before being wrapped, since an option's value is hex
// text. "ab" is carried as 6162, and a null password gives an option with an empty value.
String* GroupSpecifier_encodePublishAuthorization(GroupSpecifierClass* self, String* p_password, MethodEnv*)
{
    return textOf(self->core(), groupspec::toOption(groupspec::kPublishAuth, hexOfText(utf8(p_password))));
}

// Differs from the publish form only in the option code, so the two are not interchangeable even
// for the same password.
String* GroupSpecifier_encodePostingAuthorization(GroupSpecifierClass* self, String* p_password, MethodEnv*)
{
    return textOf(self->core(), groupspec::toOption(groupspec::kPostingAuth, hexOfText(utf8(p_password))));
}

// No hexOfText here, unlike the password options: the peer ID is already hex, and converting it
// again would double its length.
String* GroupSpecifier_encodeBootstrapPeerIDSpec(GroupSpecifierClass* self, String* p_peerID, MethodEnv*)
{
    return textOf(self->core(), groupspec::toOption(groupspec::kBootstrapPeer, utf8(p_peerID)));
}

// Builds the option without storing it in any specifier. Bad input throws as it does in
// addIPMulticastAddress.
String* GroupSpecifier_encodeIPMulticastAddress(
    GroupSpecifierClass* self, String* p_address, Atom p_port, String* p_source, MethodEnv* env)
{
    BodyScope s(env);
    return checked(s.toplevel(),
        groupspec::encodeIPMulticastAddress(
            requiredText(s.toplevel(), p_address), portOf(self->core(), p_port), utf8(p_source)));
}

// A second script name for the same encoding; it forwards so that the two cannot drift apart.
String* GroupSpecifier_encodeIPMulticastAddressSpec(
    GroupSpecifierClass* self, String* p_address, Atom p_port, String* p_source, MethodEnv* env)
{
    return GroupSpecifier_encodeIPMulticastAddress(self, p_address, p_port, p_source, env);
}

// A null salt counts as empty, but null data throws error 1009 from bytesOf.
String* GroupSpecifier_SaltedSHA256(
    GroupSpecifierClass* self, String* p_salt, ByteArrayObject* p_data, MethodEnv*)
{
    return textOf(self->core(), groupspec::saltedSha256(utf8(p_salt), bytesOf(self->toplevel(), p_data)));
}

String* GroupSpecifier_SHA256(GroupSpecifierClass* self, ByteArrayObject* p_data, MethodEnv*)
{
    return self->calcSHA256Digest(p_data);
}

ByteArrayObject* GroupSpecifier_stringToBytes(GroupSpecifierClass* self, String* p_s, MethodEnv*)
{
    ClassClosure* type = self->toplevel()->builtinClass(builtinlib::classes::ByteArray);
    // Slot 0 holds the class as receiver, and construct is told 0 arguments, so the array starts
    // empty.
    Atom argv[1] = { type->toAtom() };
    auto* bytes = static_cast<ByteArrayObject*>(atomPointer<ScriptObject>(type->construct(0, argv)));
    // Writes the bare UTF-8 bytes with no length prefix. A null string skips this and yields an
    // empty array rather than an error.
    if (p_s)
        bytes->writeUTFBytes(p_s);
    return bytes;
}

String* GroupSpecifier_byteArrayToHex(GroupSpecifierClass* self, ByteArrayObject* p_bytes, MethodEnv*)
{
    return textOf(self->core(), groupspec::bytesHex(bytesOf(self->toplevel(), p_bytes)));
}

String* GroupSpecifier_hexByte(GroupSpecifierClass* self, double p_n, MethodEnv*)
{
    // Converting NaN or an infinity to an integer is undefined in C++, so those become 0 first.
    // Fractions are cut off, 255.9 giving 255. Unlike in vlu, a negative number is kept and left
    // for the helper to judge.
    const int64_t n = std::isfinite(p_n) ? int64_t(p_n) : 0;
    return checked(self->toplevel(), groupspec::hexByte(n));
}

// Seven bits to a byte, highest group first, with the top bit set on all but the last byte. 200 is
// 1 * 128 + 72, so it is written 8148, while 127 fits in one byte as 7f. Fractions are cut off.
String* GroupSpecifier_vlu(GroupSpecifierClass* self, double p_n, MethodEnv*)
{
    // Lengths and codes only: anything below 0 (or not a number) counts as 0.
    const uint64_t n = p_n > 0 && std::isfinite(p_n) ? uint64_t(p_n) : 0;
    return textOf(self->core(), groupspec::vlu(n));
}

// The value is wrapped as given, so script must pass hex digits; text needs converting first, for
// example with stringToBytes and byteArrayToHex.
String* GroupSpecifier_toOption(GroupSpecifierClass* self, uint32_t p_code, String* p_value, MethodEnv*)
{
    return textOf(self->core(), groupspec::toOption(p_code, utf8(p_value)));
}

// A result is 12 hex digits, six bytes: four for the address and two for the port. A null address
// throws 1009, and one the helper rejects throws the error it names.
String* GroupSpecifier_inet_ptohex4(GroupSpecifierClass* self, String* p_address, Atom p_port, MethodEnv* env)
{
    BodyScope s(env);
    return checked(s.toplevel(),
        groupspec::inetPtoHex4(requiredText(s.toplevel(), p_address), portOf(self->core(), p_port)));
}

// The IPv6 counterpart: 36 hex digits, 16 bytes of address and two of port.
String* GroupSpecifier_inet_ptohex6(GroupSpecifierClass* self, String* p_address, Atom p_port, MethodEnv* env)
{
    BodyScope s(env);
    return checked(s.toplevel(),
        groupspec::inetPtoHex6(requiredText(s.toplevel(), p_address), portOf(self->core(), p_port)));
}

} // namespace tvmplus
