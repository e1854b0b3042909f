// media/video/vp6/Vp6Tokens.cpp: coefficient tokens in boolean and Huffman
// coding, the Huffman trees, DC prediction and the dequantisation tables.
#include "media/video/vp6/Vp6State.h"
#include "media/video/vp6/Vp6Tables.h"

#include <cstring>

namespace vp6 {

namespace {

// Matches leaf 11 of the token tree. Value tokens run from 1 to 10, and the base and extra-bit
// tables have 11 entries, so this token must be handled before any table lookup.
constexpr int32_t kEndOfBlock = 11;
constexpr int32_t kZero = 0;

// Gives the context for the next coefficient's model, 0 after a zero, 1 after token 1 and 2 after
// anything larger, which is the size-3 dimension of acProb and acTree.
inline int32_t tokenClass(int32_t token)
{
    return token > 2 ? 2 : token;
}

// The plane of block b for the models (0 luma, 1 chroma) and for the
// contexts (0 luma, 1 U, 2 V).
inline int32_t modelPlane(int32_t b)
{
    return b < 4 ? 0 : 1;
}
inline int32_t contextPlane(int32_t b)
{
    return b < 4 ? 0 : b - 3;
}

VP6BlockContext& aboveOf(VP6DecoderState* s, int32_t b, int32_t column)
{
    // Luma has two records per macroblock column, so block 3 in column 5 uses record 11. Each
    // chroma plane has one.
    if (b < 4)
        return s->above[0][2 * column + (b & 1)];
    return s->above[b - 3][column];
}

VP6BlockContext& leftOf(VP6DecoderState* s, int32_t b)
{
    // Blocks 0 and 1 share record 0, blocks 2 and 3 share record 1, U has record 2 and V record 3.
    return s->left[b < 4 ? b >> 1 : b - 2];
}

// A token from node 2 on: it is neither ZERO nor an end of block.
int32_t readValueToken(VP6BoolDecoder* d, const uint8_t* p)
{
    if (!vp6ReadBool(d, p[2]))
        return 1;
    if (!vp6ReadBool(d, p[3])) {
        if (!vp6ReadBool(d, p[4]))
            return 2;
        return vp6ReadBool(d, p[5]) ? 4 : 3;
    }
    if (!vp6ReadBool(d, p[6]))
        return vp6ReadBool(d, p[7]) ? 6 : 5;
    if (!vp6ReadBool(d, p[8]))
        return vp6ReadBool(d, p[9]) ? 8 : 7;
    return vp6ReadBool(d, p[10]) ? 10 : 9;
}

// Extra bits arrive most significant first and the sign follows them. The token must be 1 to 10.
int32_t readBoolValue(VP6BoolDecoder* d, int32_t token)
{
    int32_t value = kTokenBase[token];
    int32_t extra = 0;
    for (int32_t i = 0; i < kTokenExtraBits[token]; ++i)
        extra = (extra << 1) | vp6ReadBool(d, kTokenExtraProb[token][i]);
    value += extra;
    return vp6ReadBool128(d) ? -value : value;
}

// Returns 1 to 72, counting the zero just read, so the caller adds it straight to its position.
// The long form sends its six bits least significant first: bits 1, 0, 1, 0, 0, 0 give 9 + 1 + 4 =
// 14.
int32_t readBoolRun(VP6BoolDecoder* d, const uint8_t* r)
{
    if (!vp6ReadBool(d, r[0])) {
        if (!vp6ReadBool(d, r[1]))
            return 1 + vp6ReadBool(d, r[2]);
        return 3 + vp6ReadBool(d, r[3]);
    }
    if (vp6ReadBool(d, r[4])) {
        int32_t run = 9;
        for (int32_t k = 0; k < 6; ++k)
            run += vp6ReadBool(d, r[8 + k]) << k;
        return run;
    }
    if (!vp6ReadBool(d, r[5]))
        return 5 + vp6ReadBool(d, r[6]);
    return 7 + vp6ReadBool(d, r[7]);
}

// Tops the word up to at least 57 bits; past the partition's end it fills
// with zeros, as many as are asked for.
void refill(VP6HuffmanReader* h)
{
    // The eight-byte load needs eight readable bytes. Nearer the end, the loop below takes single
    // bytes and supplies zeros once the partition is used up.
    if (h->end - h->next >= 8) {
        uint64_t v;
        std::memcpy(&v, h->next, 8);
        // Only whole bytes are counted, though the load may also leave the first bits of the next
        // byte below them. With 5 bits left, 7 bytes are counted, making 61, and 3 further bits
        // are already in place. The next refill ORs the same bits into the same positions, so they
        // do not change the result.
        h->word |= __builtin_bswap64(v) >> h->bitsLeft;
        const int32_t bytes = (63 - h->bitsLeft) >> 3;
        h->next += bytes;
        h->bitsLeft += 8 * bytes;
        return;
    }
    while (h->bitsLeft <= 56) {
        const uint64_t byte = h->next < h->end ? *h->next++ : 0u;
        h->word |= byte << (56 - h->bitsLeft);
        h->bitsLeft += 8;
    }
}

inline uint32_t readRawBits(VP6HuffmanReader* h, int32_t n)
{
    // Tokens without extra bits ask for zero bits, and the shift by 64 - n below would then be a
    // shift by 64, which is undefined for a 64-bit word.
    if (n == 0)
        return 0;
    if (h->bitsLeft < n)
        refill(h);
    const uint32_t v = uint32_t(h->word >> (64 - n));
    h->word <<= n;
    h->bitsLeft -= n;
    return v;
}

inline uint32_t readRawBit(VP6HuffmanReader* h)
{
    return readRawBits(h, 1);
}

int32_t readHuffman(VP6HuffmanReader* h, const VP6HuffmanTree& tree)
{
    // The lookup uses the top eight bits even when the code is shorter; only the code's own length
    // is then consumed.
    if (h->bitsLeft < 8)
        refill(h);
    const uint32_t fast = tree.fast[h->word >> 56];
    if (fast & kHuffmanLeaf) {
        const int32_t length = int32_t(fast >> 4) & 15;
        h->word <<= length;
        h->bitsLeft -= length;
        return int32_t(fast & 15);
    }
    h->word <<= 8;
    h->bitsLeft -= 8;
    // A tree has at most 11 pairs, so a walk ends within 11 steps even on a
    // tree that could not come from the builder.
    uint32_t entry = tree.pairs[fast % 12][readRawBit(h)];
    // An even entry is twice a pair index, hence the halving. The remainder keeps the index inside
    // pairs[], and the step limit ends the walk even if the pairs form a loop.
    for (int32_t steps = 8; !(entry & 1) && steps < 12; ++steps)
        entry = tree.pairs[(entry >> 1) % 12][readRawBit(h)];
    return int32_t(entry >> 1);
}

// Every code of at most eight bits fills the entries its prefix covers; a
// pair still open at eight bits is where the walk goes on.
void fillFastTable(VP6HuffmanTree* tree, uint32_t entry, uint32_t code, int32_t depth)
{
    // A leaf at depth 3 with code 101 covers 32 entries, 160 to 191. For leaf 2 each of them holds
    // 0x8032: the flag, length 3 and the leaf.
    if (entry & 1) {
        const uint32_t first = code << (8 - depth), count = 1u << (8 - depth);
        const uint16_t value = uint16_t(kHuffmanLeaf | uint32_t(depth) << 4 | ((entry >> 1) & 15));
        for (uint32_t i = 0; i < count; ++i)
            tree->fast[first + i] = value;
        return;
    }
    const uint32_t pair = (entry >> 1) % 12;
    // All eight index bits are used here, so the code is itself the table index. The pair is
    // stored without the leaf flag, which is how readHuffman knows to go on bit by bit.
    if (depth == 8) {
        tree->fast[code] = uint16_t(pair);
        return;
    }
    for (uint32_t bit = 0; bit < 2; ++bit)
        fillFastTable(tree, tree->pairs[pair][bit], (code << 1) | bit, depth + 1);
}

// Returns 1 to 74: prefixes 0 and 1 give 1 and 2, prefix 2 gives 3 to 6, and prefix 3 gives 7 to
// 10 or 11 to 74 depending on one more bit. The count includes the current block, so callers store
// one less.
int32_t readRunLength(VP6HuffmanReader* h)
{
    const uint32_t v = readRawBits(h, 2);
    if (v < 2)
        return int32_t(v) + 1;
    if (v == 2)
        return 3 + int32_t(readRawBits(h, 2));
    if (!readRawBit(h))
        return 7 + int32_t(readRawBits(h, 2));
    return 11 + int32_t(readRawBits(h, 6));
}

int32_t readHuffmanValue(VP6HuffmanReader* h, int32_t token)
{
    const int32_t value = kTokenBase[token] + int32_t(readRawBits(h, kTokenExtraBits[token]));
    return readRawBit(h) ? -value : value;
}

// Tree shapes as child lists: a child >= 0 is an internal node, -1 - k is
// leaf k.
constexpr int8_t kTokenShape[11][2] = { { 1, 2 }, { -12, -1 }, { -2, 3 }, { 4, 6 }, { -3, 5 }, { -4, -5 },
    { 7, 8 }, { -6, -7 }, { 9, 10 }, { -8, -9 }, { -10, -11 } };
// Nodes are numbered as readBoolRun uses r[0] to r[7], so both codings share one set of
// probabilities. Leaf 8 is the long run, whose six extra bits are read separately.
constexpr int8_t kRunShape[8][2]
    = { { 1, 4 }, { 2, 3 }, { -1, -2 }, { -3, -4 }, { 5, -9 }, { 6, 7 }, { -5, -6 }, { -7, -8 } };

// Pushes a weight down the shape, scaling it by the branch probability at each node. A root
// probability of 128 gives 128 and 127; a node of 64 under the first branch splits 128 into 32 and
// 95. Leaves that round down to zero are raised to 1.
void leafWeights(
    const int8_t (*shape)[2], const uint8_t* p, int32_t node, uint32_t w, bool root, uint32_t* out)
{
    for (int32_t branch = 0; branch < 2; ++branch) {
        const uint32_t q = branch ? 255u - p[node] : p[node];
        // The root has no parent weight to scale by, so its branch values are taken as they are
        // and the w passed in is ignored.
        const uint32_t next = root ? q : (w * q) >> 8;
        const int32_t child = shape[node][branch];
        if (child >= 0)
            leafWeights(shape, p, child, next, false, out);
        else
            out[-1 - child] = next ? next : 1;
    }
}

} // namespace

// Works for 12 leaves (tokens, 11 probabilities) or 9 (runs, 8 probabilities). Any other count
// would take the run shape and leave weights unset or unused.
void vp6BuildHuffmanTree(const uint8_t* probabilities, int32_t leaves, VP6HuffmanTree* tree)
{
    uint32_t weights[12];
    leafWeights(leaves == 12 ? kTokenShape : kRunShape, probabilities, 0, 0, true, weights);
    vp6BuildHuffmanFromWeights(weights, leaves, tree);
}

void vp6BuildHuffmanFromWeights(const uint32_t* weights, int32_t leaves, VP6HuffmanTree* tree)
{
    struct Entry {
        uint32_t weight;
        uint16_t child;
    };
    Entry list[12];
    int32_t count = 0;
    auto insert = [&](Entry e) {
        int32_t at = 0;
        // The strict comparison puts a new entry ahead of equal ones, and this tie order decides
        // the codes. Weights 5, 5, 3 sort as leaves 2, 1, 0; leaves 2 and 1 merge to 8, so leaf 0
        // gets code 0, leaf 2 gets 10 and leaf 1 gets 11.
        while (at < count && list[at].weight < e.weight)
            ++at;
        std::memmove(&list[at + 1], &list[at], sizeof(Entry) * size_t(count - at));
        list[at] = e;
        ++count;
    };
    for (int32_t leaf = 0; leaf < leaves; ++leaf)
        insert({ weights[leaf], uint16_t(2 * leaf + 1) });
    // Pairs are numbered downwards so that the last of the leaves - 1 merges lands in pair 0, the
    // root that readers start from.
    int32_t pair = leaves - 2;
    while (count > 1) {
        const Entry first = list[0];
        const Entry second = list[1];
        std::memmove(&list[0], &list[2], sizeof(Entry) * size_t(count - 2));
        count -= 2;
        tree->pairs[pair][0] = first.child;
        tree->pairs[pair][1] = second.child;
        insert({ first.weight + second.weight, uint16_t(2 * pair) });
        --pair;
    }
    // The fast table is filled from the finished pairs, starting one bit below the root.
    for (uint32_t bit = 0; bit < 2; ++bit)
        fillFastTable(tree, tree->pairs[0][bit], bit, 1);
}

void vp6BuildHuffmanTables(VP6DecoderState* s)
{
    for (int32_t p = 0; p < 2; ++p) {
        vp6BuildHuffmanTree(s->dcProb[p], 12, &s->dcTree[p]);
        vp6BuildHuffmanTree(s->runProb[p], 9, &s->runTree[p]);
        // Only the first four of the six bands get trees, so the band table used with Huffman
        // coding must stay below 4. Note that acTree puts the context before the plane, while
        // acProb has the plane first.
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t b = 0; b < 4; ++b)
                vp6BuildHuffmanTree(s->acProb[p][c][b], 12, &s->acTree[c][p][b]);
    }
}

void vp6SetQuantizer(VP6Dequantizer* q, int32_t index)
{
    q->index = index;
    // Rebuilding is skipped while the index stays the same. The index must be 0 to 63, and
    // builtFor starts at -1 so the first call builds.
    if (q->builtFor == index)
        return;
    q->builtFor = index;
    q->luma[0] = int16_t(4 * kDcFactor[index]);
    q->chroma[0] = int16_t(4 * kDcFactor[index]);
    for (int32_t k = 1; k < 64; ++k) {
        q->luma[k] = int16_t(4 * kAcFactor[index]);
        q->chroma[k] = int16_t(4 * kAcFactor[index]);
    }
}

void vp6ResetLeftContexts(VP6DecoderState* s)
{
    // A cleared record has reference 4, which equals no reference frame, so vp6PredictDc treats
    // that neighbour as absent.
    for (VP6BlockContext& c : s->left)
        c = VP6BlockContext {};
}

// Must run after the frame's probabilities are final and before its first tokens, since the
// Huffman trees are built from them here and runs left from an earlier frame are dropped.
void vp6BeginCoefficients(VP6DecoderState* s)
{
    s->bandTable = s->huffman ? kHuffmanBand : kBoolBand;
    if (s->huffman) {
        vp6BuildHuffmanTables(s);
        std::memset(s->dcZeroRun, 0, sizeof s->dcZeroRun);
        std::memset(s->endOfBlockRun, 0, sizeof s->endOfBlockRun);
    }
    const int32_t lumaRecords = s->blockColumns + 8;
    const int32_t chromaRecords = s->blockColumns / 2 + 8;
    for (int32_t i = 0; i < lumaRecords; ++i)
        s->above[0][i] = VP6BlockContext {};
    for (int32_t p = 1; p < 3; ++p)
        for (int32_t i = 0; i < chromaRecords; ++i)
            s->above[p][i] = VP6BlockContext {};
    std::memset(s->lastDc, 0, sizeof s->lastDc);
    // Without a usable neighbour, the first intra chroma block is predicted from 128, while luma
    // starts from 0.
    s->lastDc[1][0] = 128;
    s->lastDc[2][0] = 128;
}

// Writes only nonzero values, so the slots' coefficients must be zero on entry; zero runs just
// move the position on.
void vp6ReadTokensBool(VP6DecoderState* s, int32_t column)
{
    VP6BoolDecoder* d = s->coefficientDecoder;
    for (int32_t b = 0; b < 6; ++b) {
        VP6BlockSlot& slot = s->slots[b];
        const int32_t plane = modelPlane(b);
        VP6BlockContext& above = aboveOf(s, b, column);
        VP6BlockContext& left = leftOf(s, b);
        // Counts how many of the two neighbours had a nonzero DC, 0 to 2, and picks the DC
        // probabilities by it.
        const int32_t k = above.nonZero + left.nonZero;
        int32_t c;
        if (!vp6ReadBool(d, s->dcContextProb[plane][k][0])) {
            above.nonZero = left.nonZero = 0;
            c = 0;
        } else {
            above.nonZero = left.nonZero = 1;
            uint8_t p[11];
            std::memcpy(p, s->dcProb[plane], 11);
            // Nodes 2 to 4 come from the neighbour context and nodes 5 to 10 from the plane's DC
            // model. Entries 0 and 1 go unused, as readValueToken starts at node 2.
            std::memcpy(p + 2, s->dcContextProb[plane][k] + 2, 3);
            const int32_t token = readValueToken(d, p);
            slot.coefficients[0] = int16_t(readBoolValue(d, token));
            c = tokenClass(token);
        }
        int32_t i = 1;
        bool afterZero = false;
        bool ended = false;
        while (i <= 63) {
            const uint8_t* p = s->acProb[plane][c][s->bandTable[i]];
            int32_t token;
            // A run already covers all its zeros, so the token after it must be a value, and nodes
            // 0 and 1 are not coded for it.
            if (!afterZero && !vp6ReadBool(d, p[0]))
                token = vp6ReadBool(d, p[1]) ? kZero : kEndOfBlock;
            else
                token = readValueToken(d, p);
            if (token == kEndOfBlock) {
                ended = true;
                break;
            }
            if (token == kZero) {
                // The run's model depends on where it starts. A run may carry i past 63, which
                // ends the loop without an end token.
                i += readBoolRun(d, s->runProb[i < 6 ? 0 : 1]);
                c = 0;
                afterZero = true;
                continue;
            }
            slot.coefficients[s->scan[i]] = int16_t(readBoolValue(d, token));
            c = tokenClass(token);
            afterZero = false;
            ++i;
        }
        // After an end token, i is the position where it was read. Otherwise i may lie well beyond
        // the table, so the last entry is used.
        slot.limit = s->limit[ended ? i : 63];
    }
}

void vp6ReadTokensHuffman(VP6DecoderState* s, int32_t column)
{
    (void)column;
    VP6HuffmanReader* h = &s->huffmanReader;
    for (int32_t b = 0; b < 6; ++b) {
        VP6BlockSlot& slot = s->slots[b];
        const int32_t plane = modelPlane(b);
        int32_t c = 0;
        // One DC zero run spans successive blocks of the same model plane, with U and V sharing a
        // counter. A run length of 3 covers this block and the next two, which carry no DC token.
        if (s->dcZeroRun[plane] > 0) {
            --s->dcZeroRun[plane];
        } else {
            const int32_t token = readHuffman(h, s->dcTree[plane]);
            // An end in the DC position leaves the whole block empty. The pending end-of-block run
            // is not touched, since that check comes later.
            if (token == kEndOfBlock) {
                slot.limit = s->limit[0];
                continue;
            }
            if (token == kZero) {
                s->dcZeroRun[plane] = readRunLength(h) - 1;
            } else {
                slot.coefficients[0] = int16_t(readHuffmanValue(h, token));
                c = tokenClass(token);
            }
        }
        if (s->endOfBlockRun[plane] > 0) {
            --s->endOfBlockRun[plane];
            slot.limit = s->limit[1];
            continue;
        }
        int32_t i = 1;
        bool ended = false;
        while (i <= 63) {
            const int32_t token = readHuffman(h, s->acTree[c][plane][s->bandTable[i]]);
            if (token == kEndOfBlock) {
                // An end at the first AC position carries a count of blocks without AC
                // coefficients. This block is one of them, so only the rest are stored.
                if (i == 1)
                    s->endOfBlockRun[plane] = readRunLength(h) - 1;
                ended = true;
                break;
            }
            if (token == kZero) {
                const int32_t leaf = readHuffman(h, s->runTree[i < 6 ? 0 : 1]);
                // Leaves 0 to 7 mean runs of 1 to 8, and leaf 8 means 9 to 72. Unlike the boolean
                // reader, the next token is read from the full tree, so zero or end can follow.
                i += leaf < 8 ? leaf + 1 : 9 + int32_t(readRawBits(h, 6));
                c = 0;
                continue;
            }
            slot.coefficients[s->scan[i]] = int16_t(readHuffmanValue(h, token));
            c = tokenClass(token);
            ++i;
        }
        slot.limit = s->limit[ended ? i : 63];
    }
}

// Turns the decoded DC differences into full values in place, so it must run once per macroblock,
// after its tokens are read. Neighbours count only if they use the same reference frame.
void vp6PredictDc(VP6DecoderState* s, int32_t column)
{
    const uint16_t t = kModeReference[s->macroblockMode];
    for (int32_t b = 0; b < 6; ++b) {
        VP6BlockContext& above = aboveOf(s, b, column);
        VP6BlockContext& left = leftOf(s, b);
        int16_t* last = s->lastDc[contextPlane(b)];
        int32_t predictor;
        if (above.reference == t) {
            predictor = above.dc;
            if (left.reference == t) {
                const int32_t sum = above.dc + left.dc;
                // Adding one to a negative sum makes the halving round towards zero: -3 gives -1,
                // just as 3 gives 1.
                predictor = (sum + ((sum >> 15) & 1)) >> 1;
            }
        } else if (left.reference == t) {
            predictor = left.dc;
        } else {
            // With no matching neighbour, the last DC decoded in this plane for the same reference
            // frame is used.
            predictor = last[t];
        }
        int16_t& dc = s->slots[b].coefficients[0];
        dc = int16_t(predictor + dc);
        last[t] = dc;
        // Stored before the next block is handled, because block 1 takes block 0 as its left
        // neighbour and block 2 takes it as the one above.
        above.dc = left.dc = dc;
        above.reference = left.reference = t;
    }
}

} // namespace vp6
