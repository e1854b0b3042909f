// render/3d/kgal/KGALTranslator.cpp
#include "render/3d/kgal/KGALTranslator.h"

#include "render/3d/kgal/KGALFormat.h"
#include "render/3d/kgal/KGALRewriter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kgal {

namespace {

// Turns a KGAL token stream into GLSL ES text inside a GLSLProgramBuilder. translateKGAL runs the
// rewriter, refreshes the usage record if the stream changed, then lets one Translation emit the
// declarations and after them the body. Each body token selects a row of kTemplates, whose pattern
// is filled with a type constructor, register names and a suffix. The order matters: the
// Translation constructor derives its driver and version switches from the usage record, and
// declarations() sets the constantArray switch that registerName() reads later. Declared names and
// the names the body prints are built in separate places and have to stay in step.
enum TemplateFlag : uint8_t {
    kAssigns = 0x01,
    kUsesSource1 = 0x02,
    kUsesSource2 = 0x04,
    kScalarSources = 0x08,
    kWholeSources = 0x20,
};

// One opcode's GLSL form. The letters in order are matched one by one to the %s places of the
// pattern, so both must have the same count, also in any pattern line() substitutes.
struct Template {
    uint32_t opcode;
    uint8_t flags;
    // T the type constructor, 1 and 2 the sources, S the suffix.
    const char* order;
    const char* es2;
    // Null means the es2 pattern serves both language versions; a second pattern is needed just
    // where the built-in's name differs, as with texture2D and texture.
    const char* es3;
};

// The texture rows look one parenthesis short on purpose: the S suffix supplies the one that
// closes the lookup, followed by the mask, and the row's last one closes the constructor. The if
// and kKil rows open a brace that a later token or the end of body() closes.
const Template kTemplates[] = {
    { kMov, 0x03, "T1", "%s(%s)", nullptr },
    { kAdd, 0x07, "T12", "%s(%s + %s)", nullptr },
    { kSub, 0x07, "T12", "%s(%s - %s)", nullptr },
    { kMul, 0x07, "T12", "%s(%s * %s)", nullptr },
    { kDiv, 0x07, "T12", "%s(%s / %s)", nullptr },
    { kRcp, 0x03, "T1", "%s(1.0)/%s", nullptr },
    { kMin, 0x07, "T12", "%s(min(%s,%s))", nullptr },
    { kMax, 0x07, "T12", "%s(max(%s,%s))", nullptr },
    { kFrc, 0x03, "T1", "%s(fract(%s))", nullptr },
    { kSqt, 0x03, "T1", "%s(sqrt(abs(%s)))", nullptr },
    { kRsq, 0x03, "T1", "%s(inversesqrt(abs(%s)))", nullptr },
    { kPow, 0x07, "T12", "%s(pow(abs(%s),%s))", nullptr },
    { kLog, 0x03, "T1", "%s(log2(abs(%s)))", nullptr },
    { kExp, 0x03, "T1", "%s(exp2(%s))", nullptr },
    { kNrm, 0x03, "T1", "%s(normalize(%s))", nullptr },
    { kSin, 0x03, "T1", "%s(sin(%s))", nullptr },
    { kCos, 0x03, "T1", "%s(cos(%s))", nullptr },
    { kCrs, 0x27, "T12", "%s(cross(vec3(%s),vec3(%s)))", nullptr },
    { kDp3, 0x27, "T12", "%s(dot(vec3(%s),vec3(%s)))", nullptr },
    { kDp4, 0x27, "T12", "%s(dot(vec4(%s),vec4(%s)))", nullptr },
    { kAbs, 0x03, "T1", "%s(abs(%s))", nullptr },
    { kNeg, 0x03, "T1", "%s(%s * -1.0)", nullptr },
    { kSat, 0x03, "T1", "%s(clamp(%s,0.0,1.0))", nullptr },
    { kDdx, 0x03, "T1", "%s(dFdx(%s))", nullptr },
    { kDdy, 0x03, "T1", "%s(-yflip*dFdy(%s))", nullptr },
    { kIfe, 0x0E, "12", "if (float(%s)==float(%s)) {", nullptr },
    { kIne, 0x0E, "12", "if (float(%s)!=float(%s)) {", nullptr },
    { kIfg, 0x0E, "12", "if (float(%s)>=float(%s)) {", nullptr },
    { kIfl, 0x0E, "12", "if (float(%s)<float(%s)) {", nullptr },
    { kEls, 0x00, "", "} else {", nullptr },
    { kEif, 0x00, "", "}", nullptr },
    { kKil, 0x0A, "1", "if(float(%s)>=0.0) {\n", nullptr },
    { kTex, 0x37, "T21S", "%s(texture2D(%s,vec2(%s)%s)", "%s(texture(%s,vec2(%s)%s)" },
    { kSge, 0x07, "T12", "%s(greaterThanEqual(%s,%s))", nullptr },
    { kSlt, 0x07, "T12", "%s(lessThan(%s,%s))", nullptr },
    { kSeq, 0x07, "T12", "%s(equal(%s,%s))", nullptr },
    { kSne, 0x07, "T12", "%s(notEqual(%s,%s))", nullptr },
    { kTld, 0x37, "T21S", "%s(texture2DLod(%s,vec2(%s)%s)", "%s(textureLod(%s,vec2(%s)%s)" },
};

// Null for an opcode without a row; line() then emits nothing for that token.
const Template* templateOf(uint32_t opcode)
{
    for (const Template& t : kTemplates)
        if (t.opcode == opcode)
            return &t;
    return nullptr;
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...)
{
    // Results are cut at 511 characters, so this suits single declarations and names. Whole
    // instructions go through fill(), which has no limit.
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    const int n = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return n < 0 ? std::string()
                 : std::string(buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer - 1);
}

// Fills the %s places of pattern in order.
std::string fill(const char* pattern, const std::vector<std::string>& values)
{
    // A place without a value is dropped from the text, and surplus values are ignored. Register
    // names are inserted as they are, never read as a pattern.
    std::string out;
    size_t next = 0;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next < values.size())
                out += values[next];
            ++next;
            ++p;
            continue;
        }
        out += *p;
    }
    return out;
}

constexpr char kLetters[] = "xyzw";

// A full mask needs no suffix; mask 5 (bits 0 and 2) gives ".xz".
std::string maskSuffix(uint8_t mask)
{
    if (mask == 15)
        return std::string();
    std::string out = ".";
    for (int c = 0; c < 4; ++c)
        if (mask & (1u << c))
            out += kLetters[c];
    return out;
}

int bitCount(uint8_t mask)
{
    int n = 0;
    for (int c = 0; c < 4; ++c)
        n += (mask >> c) & 1;
    return n;
}

class Translation {
public:
    Translation(GLSLProgramBuilder& builder, int32_t shader, const KGALProgramUsage& usage, uint32_t version,
        int32_t esLevel, const char* vendor, const char* renderer)
        : m_builder(builder)
        , m_shader(shader)
        , m_usage(usage)
        , m_version(version)
        , m_esLevel(esLevel)
    {
        // Null strings are replaced first, because constructing a std::string from a null pointer
        // is undefined.
        const std::string v = vendor ? vendor : "";
        const std::string r = renderer ? renderer : "";
        m_tegra = v == "NVIDIA Corporation" && (r == "NVIDIA Tegra" || r == "NVIDIA Tegra 3");
        // Reads the kill count here, once, so the usage record must already describe the stream
        // that will be translated, not the one before rewriting.
        m_tegraKill = v == "NVIDIA Corporation" && r == "NVIDIA Tegra" && usage.kills > 0;
        m_adreno = fragment() && (r == "Adreno (TM) 330" || r == "Adreno (TM) 320");
        m_mrt
            = version > 1 && (usage.outputsWritten[1] || usage.outputsWritten[2] || usage.outputsWritten[3]);
        // ES 3.00 syntax needs both a version above 1 and level 3. A version 1 program on a level
        // 3 context keeps attribute, varying and gl_FragColor and gets no #version line.
        m_es3 = version > 1 && esLevel == 3;
        // The trailing space lets the qualifier stand directly before a type name in the
        // declaration patterns.
        m_precision = fragment() && !m_tegra ? "mediump " : "highp ";
    }

    void declarations();
    void body(const uint8_t* program, size_t length);

private:
    bool fragment() const { return m_shader == 1; }
    // Declarations collect here; directives go first when they are written
    // (a driver refuses an extension directive after a declaration).
    void declare(const std::string& text) { m_declarations += text; }
    void directive(const std::string& text) { m_directives += text; }
    void write(const std::string& text) { m_builder.appendBody(m_shader, text.c_str()); }
    void declareSamplers(const uint64_t* slots, size_t count, bool vertexSlots);
    std::string line(const Token& t) const;
    std::string destination(const Token& t) const;
    std::string registerName(uint8_t type, uint32_t number) const;
    std::string source(const Token& t, const Source& s, uint8_t flags) const;

    GLSLProgramBuilder& m_builder;
    int32_t m_shader;
    // Held by reference, so the record has to outlive this object and stay unchanged between
    // declarations() and body().
    const KGALProgramUsage& m_usage;
    uint32_t m_version;
    int32_t m_esLevel;
    bool m_tegra = false;
    bool m_tegraKill = false;
    bool m_adreno = false;
    bool m_mrt = false;
    bool m_es3 = false;
    const char* m_precision = "highp ";
    std::string m_directives;
    std::string m_declarations;
};

void Translation::declareSamplers(const uint64_t* slots, size_t count, bool vertexSlots)
{
    // The unit runs ahead of the slot when a slot needs a second texture. With such a texture in
    // slot 0, s0 gets unit 0, w0 unit 1, and s1 unit 2. An empty slot still uses up a unit, while
    // the uniform names follow the slot.
    int32_t unit = 0;
    for (size_t k = 0; k < count; ++k, ++unit) {
        const Sampler s { slots[k] };
        if (s.type() != kSampler)
            continue;
        const char* dimension = s.dimension() == 1 ? "Cube" : "2D";
        const std::string name = format("s%zu", k);
        declare(format("uniform sampler%s %s;\n", dimension, name.c_str()));
        m_builder.addSamplerBinding(unit, name.c_str(), vertexSlots ? 0 : 1);
        // source() repeats this test before it prints a w name; if the two drift apart, the body
        // refers to a sampler that was not declared.
        if (s.format() == 2 && (s.special() & 8)) {
            const std::string alpha = format("w%zu", k);
            declare(format("uniform sampler%s %s;\n", dimension, alpha.c_str()));
            m_builder.addSamplerBinding(++unit, alpha.c_str(), vertexSlots ? 0 : 1);
        }
    }
}

void Translation::declarations()
{
    GLSLProgramBuilder::KGALSwitches& switches = m_builder.kgalSwitches();
    switches.multipleRenderTargets = m_mrt;
    switches.adrenoNormalize = m_adreno;
    // Has to be the first directive added, since #version must precede everything else in a GLSL
    // source.
    if (m_es3)
        directive("#version 300 es\n");
    if (!fragment()) {
        declare("uniform highp float yflip;\n");
        switches.constantArray = m_usage.indirect;
        // With relative addressing the index is known at run time only, so the whole array is
        // declared instead of the single constants the program reads.
        if (m_usage.indirect) {
            declare(format("uniform %svec4 vcarrr[%d];\n", m_precision, 250));
        } else {
            for (int n = 0; n < 250; ++n)
                if (m_usage.constantsRead[size_t(n)])
                    declare(format("uniform highp vec4 vc%d;\n", n));
        }
    } else {
        if (m_usage.derivatives)
            declare("uniform highp float yflip;\n");
        if (m_es3) {
            if (m_mrt) {
                // The array size is the highest written output plus one: outputs 0 and 2 give
                // FragData[3], with element 1 declared but not written.
                int outputs = 1;
                for (int o = 3; o >= 1; --o)
                    if (m_usage.outputsWritten[size_t(o)]) {
                        outputs = o + 1;
                        break;
                    }
                declare(format("out %svec4 FragData[%d];\n", m_precision, outputs));
            } else {
                declare(format("out %svec4 FragColor;\n", m_precision));
            }
        }
        for (int n = 0; n < 200; ++n)
            if (m_usage.constantsRead[size_t(n)])
                declare(format("uniform highp vec4 fc%d;\n", n));
        // Also needed for naming: the switch lives in the builder, and if it were left true by a
        // vertex program, registerName() would print vcarrr here instead of fc names.
        switches.constantArray = false;
    }
    // The rewriter's registers get the prefix intt, so they cannot collide with the program's own
    // t registers.
    for (int n = 0; n < 4; ++n)
        if (m_usage.internalTemporariesUsed[size_t(n)])
            declare(format("%svec4 intt%d;\n", m_precision, n));
    for (int n = 0; n < 26; ++n)
        if (m_usage.temporariesUsed[size_t(n)])
            declare(format("%svec4 t%d;\n", m_precision, n));
    if (m_adreno)
        declare("highp vec4 ht;\n");
    for (int n = 0; n < 10; ++n) {
        if (!m_usage.varyingsUsed[size_t(n)])
            continue;
        if (!m_es3)
            declare(format("varying highp vec4 v%d;\n", n));
        else
            declare(format("%s %svec4 v%d;\n", fragment() ? "in" : "out", m_precision, n));
    }
    GLuint index = 0;
    for (int n = 0; n < 16; ++n) {
        if (!m_usage.attributesRead[size_t(n)])
            continue;
        if (!m_es3)
            declare(format("attribute %svec4 a%d;\n", m_precision, n));
        else
            declare(format("layout(location=%d) in %svec4 a%d;\n", n, m_precision, n));
        m_builder.addAttributeBinding(index++, format("a%d", n).c_str());
    }
    declareSamplers(m_usage.samplers.data(), m_usage.samplers.size(), false);
    declareSamplers(m_usage.vertexSamplers.data(), m_usage.vertexSamplers.size(), true);
    if (!fragment())
        declare(format("%svec4 outpos;\n", m_precision));
    // Depth goes through a highp float that body() clamps and copies to the built-in after each
    // write. At level 2 that built-in comes from an extension; in ES 3.00 it is part of the
    // language.
    if (m_usage.depthOutputWritten) {
        if (m_esLevel == 2)
            directive("#extension GL_EXT_frag_depth : enable \n");
        declare("highp float tmp_FragDepth;\n");
    }
    if (m_esLevel == 2 && m_usage.derivatives)
        directive("#extension GL_OES_standard_derivatives : enable \n");
    if (m_esLevel == 2 && m_mrt)
        directive("#extension GL_EXT_draw_buffers : enable \n");
    // These three names are used by destination() and the closing lines of body() under the same
    // flag. The colour is gathered in outColor because the discard is postponed to the end of the
    // shader.
    if (m_tegraKill) {
        declare(format("%svec4 outColor = vec4(1.0, 1.0, 1.0, 1.0);\n", m_precision));
        declare("bool dodiscard=false;\n");
        declare(format("%sfloat dummy;\n", m_precision));
    }
    // Directives were collected separately so that those discovered late, such as the extension
    // lines, still land ahead of all declarations.
    m_builder.appendDeclarations(m_shader, (m_directives + m_declarations).c_str());
}

std::string Translation::registerName(uint8_t type, uint32_t number) const
{
    switch (type) {
    case kAttribute:
        return format("a%u", number);
    case kConstant:
        if (m_builder.kgalSwitches().constantArray)
            return format("vcarrr[%u]", number);
        return format("%cc%u", fragment() ? 'f' : 'v', number);
    case kTemporary:
        return format("t%u", number);
    case kVarying:
        return format("v%u", number);
    case kInstanceId:
        return "vec4(gl_InstanceID)";
    case kInternalConstant: {
        // Masking with 3 keeps the row index between 0 and 3. %f prints a decimal point, so the
        // components are float literals, and a swizzle can follow the closing parenthesis
        // directly.
        const float* c = kInternalConstants[number & 3];
        return format("vec4(%f,%f,%f,%f)", double(c[0]), double(c[1]), double(c[2]), double(c[3]));
    }
    case kInternalTemporary:
        return format("intt%u", number);
    default:
        // declarations() introduces no such name, so an unexpected register type shows up as a
        // GLSL compile error.
        return format("r%u_%u", unsigned(type), number);
    }
}

std::string Translation::destination(const Token& t) const
{
    std::string name;
    switch (t.destType) {
    case kTemporary:
        name = format("t%u", unsigned(t.destNumber));
        break;
    case kOutput:
        if (!fragment())
            name = "outpos";
        else if (m_tegraKill)
            name = "outColor";
        else if (m_mrt)
            name = format(m_esLevel == 3 ? "FragData[%u]" : "gl_FragData[%u]", unsigned(t.destNumber));
        else
            name = m_es3 ? "FragColor" : "gl_FragColor";
        break;
    case kVarying:
        name = format("v%u", unsigned(t.destNumber));
        break;
    case kDepthOutput:
        // A scalar variable, so no mask is appended; line() likewise forces the float constructor
        // for it.
        return "tmp_FragDepth";
    case kInternalTemporary:
        name = format("intt%u", unsigned(t.destNumber));
        break;
    default:
        name = format("r%u_%u", unsigned(t.destType), unsigned(t.destNumber));
        break;
    }
    return name + maskSuffix(t.destMask);
}

std::string Translation::source(const Token& t, const Source& s, uint8_t flags) const
{
    if (s.type() == kSampler) {
        const Sampler sampler { s.bits };
        const bool alpha = sampler.format() == 2 && (sampler.special() & 8) && t.destMask == 15;
        return format("%c%u", alpha ? 'w' : 's', unsigned(sampler.number()));
    }
    std::string text;
    // For an indirect source the register fields describe the index register. Index a0.x with
    // offset 5 becomes vcarrr[int(a0.x)+5].
    if (s.indirect()) {
        const std::string index
            = registerName(s.indexType(), s.number()) + "." + kLetters[s.indexComponent() & 3];
        text = format("vcarrr[int(%s)+%u]", index.c_str(), unsigned(s.offset()));
    } else {
        text = registerName(s.type(), s.number());
    }
    // Two bits per component, x in the lowest pair. 0xE4 is 3,2,1,0 from the top, meaning xyzw
    // unchanged; 0xE5 reads yyzw.
    const uint8_t swizzle = s.swizzle();
    if (flags & kScalarSources)
        return text + "." + kLetters[swizzle & 3];
    // Dot products, cross products and texture coordinates need all their inputs whatever the
    // mask: a dot product written to t0.x still reads three or four components.
    if ((flags & kWholeSources) || t.destMask == 15) {
        if (swizzle == 0xE4)
            return text;
        text += ".";
        for (int c = 0; c < 4; ++c)
            text += kLetters[(swizzle >> (2 * c)) & 3];
        return text;
    }
    // Picks the letters belonging to the written components, so both sides have equal width. Mask
    // 5 with swizzle 0xE4 gives ".xz".
    text += ".";
    for (int c = 0; c < 4; ++c)
        if (t.destMask & (1u << c))
            text += kLetters[(swizzle >> (2 * c)) & 3];
    return text;
}

// Example: an add with mask 7 from t1 and vc2, both unswizzled, into t0 becomes
// "t0.xyz=vec3(t1.xyz + vc2.xyz);".
std::string Translation::line(const Token& t) const
{
    const Template* tmpl = templateOf(t.opcode);
    if (!tmpl)
        return std::string();
    const char* pattern = m_es3 && tmpl->es3 ? tmpl->es3 : tmpl->es2;
    std::string suffix;
    const uint32_t op = t.opcode;
    if (op == kTex || op == kTld) {
        const Sampler s = t.sampler();
        if (op == kTex) {
            // The bias is stored in eighths, so 4 becomes 0.5. %g prints 8 eighths as plain 1, an
            // integer literal, which the float() around it makes valid.
            if (s.lodBias() != 0)
                suffix = format(",float(%g)", s.lodBias() * 0.125);
            if (s.dimension() == 1)
                pattern = m_es3 ? "%s(texture(%s,vec3(%s)%s)" : "%s(textureCube(%s,vec3(%s)%s)";
        } else {
            // The level is the w component of the coordinate register itself, regardless of the
            // source's swizzle.
            suffix = ",float(" + registerName(t.a.type(), t.a.number()) + ".w)";
            if (s.dimension() == 1)
                pattern = "%s(textureLod(%s,vec3(%s)%s)";
        }
        suffix += ")" + maskSuffix(t.destMask);
    } else if (op == kKil && m_version >= 2) {
        // lessThan, equal and their like accept vectors only, so a single component needs the
        // plain operators; float() turns the bool into 1.0 or 0.0.
        pattern = "if(float(%s)<0.0) discard;\n";
    } else if ((op == kSge || op == kSlt || op == kSeq || op == kSne) && bitCount(t.destMask) == 1) {
        static const char* const kScalarSets[]
            = { "%s(%s>=%s)", "%s(%s<%s)", nullptr, "%s(%s==%s)", "%s(%s!=%s)" };
        // Indexing relies on the opcode numbers: kSlt, kSeq and kSne must lie 1, 3 and 4 above
        // kSge. The null entry fills the gap at 2.
        pattern = kScalarSets[op - kSge];
    } else if (op == kNrm && m_adreno) {
        // Routes the source through the highp variable ht, which declarations() adds under the
        // same flag.
        pattern = "%s(normalize((ht.xyz=%s)))";
    }
    // Indexed by the number of written components: mask 7 gives 3, hence vec3.
    const char* constructors[] = { "float", "float", "vec2", "vec3", "vec4" };
    std::vector<std::string> values;
    for (const char* o = tmpl->order; *o; ++o) {
        switch (*o) {
        case 'T':
            values.push_back(t.destType == kDepthOutput ? "float" : constructors[bitCount(t.destMask)]);
            break;
        case '1':
            values.push_back(source(t, t.a, tmpl->flags));
            break;
        case '2':
            values.push_back(source(t, t.b, tmpl->flags));
            break;
        case 'S':
            values.push_back(suffix);
            break;
        default:
            break;
        }
    }
    std::string out;
    if (tmpl->flags & kAssigns)
        out = destination(t) + "=";
    // Brace lines get the semicolon too; in GLSL it is just an empty statement.
    return out + fill(pattern, values) + ";\n";
}

void Translation::body(const uint8_t* program, size_t length)
{
    // The subtraction cannot wrap for the caller's stream, as translateKGAL rejects lengths below
    // the header size. A trailing partial token is ignored by the division.
    const size_t count = (length - kHeaderSize) / kTokenSize;
    for (size_t i = 0; i < count; ++i) {
        const Token t = Token::read(program + kHeaderSize + i * kTokenSize);
        write(line(t));
        // The opcode is checked first because the destination field has no meaning for tokens
        // without a destination.
        if (!hasNoDestination(t.opcode) && t.destType == kDepthOutput)
            write(m_esLevel == 2 ? "gl_FragDepthEXT = clamp(tmp_FragDepth,0.0,1.0);\n"
                                 : "gl_FragDepth = clamp(tmp_FragDepth,0.0,1.0);\n");
    }
    // Maps depth from 0..w to GL's -w..w: z = 0 becomes -w and z = w stays w. yflip lets the sign
    // of y be chosen by a uniform.
    if (!fragment())
        write("gl_Position = vec4(outpos.x, yflip*outpos.y, outpos.z*2.0 - outpos.w, outpos.w);\n");
    // Each version 1 kill left an open block holding the rest of the program, so one closing
    // branch is written per kill. The count must equal the kKil tokens emitted, or the braces do
    // not balance.
    if (fragment() && m_version == 1 && m_usage.kills > 0) {
        for (uint32_t k = 0; k < m_usage.kills; ++k)
            write(m_tegraKill ? "} else { dodiscard=true;}\n" : "} else { discard;}\n");
        if (m_tegraKill) {
            // The difference tested below is zero apart from rounding, so dodiscard decides. With
            // r = 0.5 and b = 0.2, dummy is 0.205 and (0.5 + 20.0) / 100.0 is 0.205 as well.
            write("dummy = outColor.r / 100.0 + outColor.b;\n");
            write(
                "if (dodiscard && ((outColor.r + outColor.b * 100.0) / 100.0 - dummy) < 0.1) { discard; }\n");
            write("gl_FragColor=outColor;\n");
        }
    }
}

} // namespace

// On false nothing has been added to the builder. On success usage may have changed: it then
// describes the rewritten stream, not the one passed in.
bool translateKGAL(GLSLProgramBuilder& builder, int32_t shader, const uint8_t* program, size_t length,
    KGALProgramUsage& usage, const char* vendor, const char* renderer, bool alphaTextures, int32_t esLevel)
{
    if (!program || length < kHeaderSize || (shader != 0 && shader != 1))
        return false;
    const uint32_t version = readVersion(program);
    // Both sets contain kExpandMatrices (bit 0x1); kTemplates has no rows for matrix instructions,
    // so they must be gone before line() sees the stream.
    uint64_t flags = shader == 0 ? 0x20009 : 0x9;
    if (alphaTextures)
        flags |= kSeparateAlphaTexture;
    std::vector<uint8_t> rewritten;
    if (!rewriteTokens(program, length, flags, rewritten, usage))
        return false;
    if (!rewritten.empty()) {
        // The new stream can use internal temporaries and other registers the old record lacks;
        // without this pass they would appear in the body undeclared.
        analyzeProgram(rewritten.data(), rewritten.size(), usage);
        // program now points into rewritten, which therefore has to stay alive and unmodified
        // until body() has finished.
        program = rewritten.data();
        length = rewritten.size();
    }
    builder.markKGALSection(shader);
    Translation translation(builder, shader, usage, version, esLevel, vendor, renderer);
    translation.declarations();
    translation.body(program, length);
    return true;
}

// The builder reaches translateKGAL through this function pointer, so install it before building
// programs that need KGAL translated.
void installKGALTranslation()
{
    GLSLProgramBuilder::setKGALTranslation(&translateKGAL);
}

} // namespace kgal
