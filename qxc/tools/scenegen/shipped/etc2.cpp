/*
 * Searches for colour and alpha blocks of low squared error and packs each into 64 bits. For
 * colour, both orientations split the texels into two halves; each mode picks a base, table and
 * indices per half through TryBase, and Bits lays out the winner. For alpha, multipliers and bases
 * close to a fitted guess are tried for each table. Ties keep the earlier candidate, so the order
 * of the loops affects the output bytes.
 */
#include "etc2.h"

#include <algorithm>
#include <climits>

namespace Shipped {

namespace {

// The intensity modifiers of the colour modes: a pixel index selects +a, +b, -a or -b of its
// sub-block's table.
constexpr int kIntensity[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

// Offsets that are scaled by the block's multiplier and added to its base. In each row index 3 is
// the lowest and index 7 the highest, which EncodeEacAlpha relies on to find a table's range.
constexpr int kAlphaModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};
// The table whose index 4 adds nothing: a constant alpha is exact.
constexpr int kAlphaZeroTable = 13;
constexpr int kAlphaZeroIndex = 4;

int Clamp255(int v) { return std::min(255, std::max(0, v)); }

// Texel i (rows first) holds pixel-index bit x * 4 + y.
int BitOf(int texel) { return (texel % 4) * 4 + texel / 4; }

// Whether the texel is in sub-block 1: the right half, or the bottom half when flipped.
bool InSecond(int texel, bool flip) { return flip ? texel / 4 >= 2 : texel % 4 >= 2; }

// Repeats the four bits, so 1 becomes 17 and 15 becomes 255.
int Expand4(int q) { return q * 17; }
// Repeats the top three bits below the five, so 16 becomes 132 and 31 becomes 255.
int Expand5(int q) { return (q << 3) | (q >> 2); }
// Rounds to the nearest step: 128 with 31 levels gives 4095 / 255 = 16. The value must not be
// negative.
int Quantise(int v, int levels) { return (v * levels + 127) / 255; }

// A sub-block's choice: quantised base, table and per-texel modifier index (by texel).
struct SubChoice {
    int base[3] = {0, 0, 0};
    int table = 0;
    // INT_MAX means that no base has been accepted yet.
    int error = INT_MAX;
    // Only the entries of the sub-block's own texels are filled; Bits picks the right half for
    // each texel.
    std::uint8_t index[16] = {};
};

struct SubBlock {
    // Positions in the 16-texel block, not colours.
    int texels[8];
    int count = 0;
    int average[3] = {0, 0, 0};
};

SubBlock Gather(const std::uint8_t texels[16][4], bool flip, bool second) {
    SubBlock s;
    int sum[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        if (InSecond(i, flip) == second) {
            s.texels[s.count++] = i;
            for (int c = 0; c < 3; ++c) sum[c] += texels[i][c];
        }
    }
    // Either half holds exactly 8 texels in both orientations. Adding 4 rounds: a sum of 1020
    // gives 128, not 127.
    for (int c = 0; c < 3; ++c) s.average[c] = (sum[c] + 4) / 8;
    return s;
}

// The best table for the expanded base colour; updates `best` when it beats it.
void TryBase(const std::uint8_t texels[16][4], const SubBlock& s, const int quantised[3], const int expanded[3],
             SubChoice& best) {
    for (int table = 0; table < 8; ++table) {
        const int modifiers[4] = {kIntensity[table][0], kIntensity[table][1], -kIntensity[table][0], -kIntensity[table][1]};
        int palette[4][3];
        for (int m = 0; m < 4; ++m) {
            // One modifier moves all three channels alike, then each is clamped: a base of 250
            // with +8 becomes 255.
            for (int c = 0; c < 3; ++c) palette[m][c] = Clamp255(expanded[c] + modifiers[m]);
        }
        int error = 0;
        std::uint8_t index[16] = {};
        // The error can only grow, so a table is dropped once it reaches the best. Its partly
        // filled indices are never copied, as the test below then fails.
        for (int k = 0; k < s.count && error < best.error; ++k) {
            const std::uint8_t* p = texels[s.texels[k]];
            int nearest = INT_MAX;
            for (int m = 0; m < 4; ++m) {
                const int dr = palette[m][0] - p[0], dg = palette[m][1] - p[1], db = palette[m][2] - p[2];
                const int e = dr * dr + dg * dg + db * db;
                if (e < nearest) {
                    nearest = e;
                    index[s.texels[k]] = static_cast<std::uint8_t>(m);
                }
            }
            error += nearest;
        }
        if (error < best.error) {
            best.error = error;
            best.table = table;
            // The quantised base is kept, not the expanded one, because that is what the block
            // stores.
            std::copy(quantised, quantised + 3, best.base);
            for (int k = 0; k < s.count; ++k) best.index[s.texels[k]] = index[s.texels[k]];
        }
    }
}

// The sub-block's best over its quantised average and the grey shifts of one step either way;
// `accept` refuses bases the mode cannot hold.
template <typename Accept>
SubChoice BestSub(const std::uint8_t texels[16][4], const SubBlock& s, int bits, Accept accept) {
    const int levels = (1 << bits) - 1;
    SubChoice best;
    int centre[3];
    for (int c = 0; c < 3; ++c) centre[c] = Quantise(s.average[c], levels);
    for (int shift = -1; shift <= 1; ++shift) {
        int quantised[3], expanded[3];
        for (int c = 0; c < 3; ++c) {
            // Clamping at either end can repeat a base, such as 0 for shifts -1 and 0. The repeat
            // cannot win, as it only ties.
            quantised[c] = std::min(levels, std::max(0, centre[c] + shift));
            expanded[c] = bits == 4 ? Expand4(quantised[c]) : Expand5(quantised[c]);
        }
        // If every base is refused the error stays INT_MAX, which Differential checks for.
        if (accept(quantised)) TryBase(texels, s, quantised, expanded, best);
    }
    return best;
}

// The base of the second sub-block in differential mode: each channel within -4..3 of the first.
SubChoice ClampedSecond(const std::uint8_t texels[16][4], const SubBlock& s, const int first[3]) {
    SubChoice best;
    int quantised[3], expanded[3];
    for (int c = 0; c < 3; ++c) {
        const int wanted = Quantise(s.average[c], 31);
        // With a first base of 10, a wanted 20 becomes 13 and a wanted 2 becomes 6.
        quantised[c] = std::min(first[c] + 3, std::max(first[c] - 4, wanted));
        // The first base is itself within 0..31, so this clamp cannot push the difference out of
        // range.
        quantised[c] = std::min(31, std::max(0, quantised[c]));
        expanded[c] = Expand5(quantised[c]);
    }
    TryBase(texels, s, quantised, expanded, best);
    return best;
}

struct Candidate {
    SubChoice sub[2];
    bool flip = false;
    bool differential = false;
    // An unset half makes the whole candidate unset; testing for it first avoids overflowing the
    // sum.
    int Error() const { return sub[0].error == INT_MAX || sub[1].error == INT_MAX ? INT_MAX : sub[0].error + sub[1].error; }
};

Candidate Individual(const std::uint8_t texels[16][4], const SubBlock (&s)[2], bool flip) {
    Candidate c;
    c.flip = flip;
    // The two bases are stored separately with 4 bits each, so they may lie far apart and none is
    // refused.
    for (int k = 0; k < 2; ++k) c.sub[k] = BestSub(texels, s[k], 4, [](const int*) { return true; });
    return c;
}

Candidate Differential(const std::uint8_t texels[16][4], const SubBlock (&s)[2], bool flip) {
    Candidate c;
    c.flip = flip;
    c.differential = true;
    // The first half chooses freely and must be settled before the second, whose bases are limited
    // by it.
    c.sub[0] = BestSub(texels, s[0], 5, [](const int*) { return true; });
    const int* first = c.sub[0].base;
    c.sub[1] = BestSub(texels, s[1], 5, [first](const int* q) {
        for (int k = 0; k < 3; ++k) {
            // The difference is stored in three bits of two's complement, which hold -4..3.
            if (q[k] - first[k] < -4 || q[k] - first[k] > 3) return false;
        }
        return true;
    });
    // The fallback always gives a usable half, since its base is forced into range.
    if (c.sub[1].error == INT_MAX) c.sub[1] = ClampedSecond(texels, s[1], first);
    return c;
}

Etc2Block Pack(std::uint64_t bits) {
    Etc2Block block;
    // The highest byte goes first, whatever the machine's byte order.
    for (int i = 0; i < 8; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    return block;
}

std::uint64_t Bits(const Candidate& c) {
    std::uint64_t bits = 0;
    const SubChoice& a = c.sub[0];
    const SubChoice& b = c.sub[1];
    if (c.differential) {
        for (int k = 0; k < 3; ++k) {
            // The mask keeps the low three bits of a negative difference: -1 becomes 7 and -4
            // becomes 4.
            const auto delta = static_cast<std::uint64_t>((b.base[k] - a.base[k]) & 7);
            // Red fills the top byte, then green and blue. Bases 10 and 8 give a difference of -2,
            // stored as 6, and the byte 10 * 8 + 6 = 86.
            bits |= (static_cast<std::uint64_t>(a.base[k]) << 3 | delta) << (56 - 8 * k);
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            // Two 4-bit bases share a byte: 12 and 3 give 195.
            bits |= (static_cast<std::uint64_t>(a.base[k]) << 4 | static_cast<std::uint64_t>(b.base[k])) << (56 - 8 * k);
        }
    }
    bits |= static_cast<std::uint64_t>(a.table) << 37 | static_cast<std::uint64_t>(b.table) << 34;
    // The differential bit tells a decoder which of the two layouts the colour bytes have.
    bits |= static_cast<std::uint64_t>(c.differential) << 33 | static_cast<std::uint64_t>(c.flip) << 32;
    for (int i = 0; i < 16; ++i) {
        const int index = InSecond(i, c.flip) ? b.index[i] : a.index[i];
        const int bit = BitOf(i);
        // The index is split: its high bit, which selects a negative modifier, goes to the upper
        // 16 bits and its low bit to the lower 16. Index 2 at texel 1 has bit position 4, so it
        // sets bit 20 alone.
        bits |= static_cast<std::uint64_t>(index >> 1) << (16 + bit) | static_cast<std::uint64_t>(index & 1) << bit;
    }
    return bits;
}

// The error of the alpha values under one table, multiplier and base, with the indices; stops
// once past `limit`.
int AlphaError(const std::uint8_t texels[16][4], int table, int multiplier, int base, int limit, std::uint8_t index[16]) {
    int error = 0;
    // Stopping early leaves later entries of index unset, so the caller may use them only when the
    // returned error is below the limit.
    for (int i = 0; i < 16 && error < limit; ++i) {
        int nearest = INT_MAX;
        for (int m = 0; m < 8; ++m) {
            const int d = Clamp255(base + kAlphaModifiers[table][m] * multiplier) - texels[i][3];
            if (d * d < nearest) {
                nearest = d * d;
                index[i] = static_cast<std::uint8_t>(m);
            }
        }
        error += nearest;
    }
    return error;
}

} // namespace

Etc2Block EncodeEtc2Rgb(const std::uint8_t texels[16][4]) {
    // Starts unset, so the first candidate replaces it.
    Candidate best;
    for (const bool flip : {false, true}) {
        const SubBlock s[2] = {Gather(texels, flip, false), Gather(texels, flip, true)};
        // Differential comes first and so wins a tie with Individual.
        for (const Candidate& c : {Differential(texels, s, flip), Individual(texels, s, flip)}) {
            if (c.Error() < best.Error()) best = c;
        }
    }
    return Pack(Bits(best));
}

Etc2Block EncodeEacAlpha(const std::uint8_t texels[16][4]) {
    int low = 255, high = 0;
    for (int i = 0; i < 16; ++i) {
        low = std::min(low, static_cast<int>(texels[i][3]));
        high = std::max(high, static_cast<int>(texels[i][3]));
    }
    // These defaults are the whole answer for a constant alpha: a value of 200 is stored as base
    // 200 with an offset of 0 for each texel.
    int bestTable = kAlphaZeroTable, bestMultiplier = 1, bestBase = low;
    std::uint8_t bestIndex[16];
    std::fill(bestIndex, bestIndex + 16, static_cast<std::uint8_t>(kAlphaZeroIndex));
    if (low != high) {
        int bestError = INT_MAX;
        for (int table = 0; table < 16 && bestError > 0; ++table) {
            const int tableLow = kAlphaModifiers[table][3], tableHigh = kAlphaModifiers[table][7];
            const int span = tableHigh - tableLow;
            // The rounded multiplier that stretches the table over the block's range. A range of
            // 100 with table 0, whose span is 29, gives 114 / 29 = 3, so 2 to 4 are tried.
            const int fitting = std::max(1, (high - low + span / 2) / span);
            // The multiplier has four bits, hence the limit of 15; 0 would flatten all offsets.
            for (int multiplier = std::max(1, fitting - 1); multiplier <= std::min(15, fitting + 1); ++multiplier) {
                // The base that centres the table's range on the block's.
                const int centre = (low + high - (tableLow + tableHigh) * multiplier + 1) / 2;
                // For alphas 100..200, table 0 and multiplier 3 the centre is 152, reaching from
                // 107 to 194. Bases 151 to 153 are tried, kept within a byte.
                for (int base = std::max(0, centre - 1); base <= std::min(255, centre + 1); ++base) {
                    std::uint8_t index[16];
                    const int error = AlphaError(texels, table, multiplier, base, bestError, index);
                    if (error < bestError) {
                        bestError = error;
                        bestTable = table;
                        bestMultiplier = multiplier;
                        bestBase = base;
                        std::copy(index, index + 16, bestIndex);
                    }
                }
            }
        }
    }
    std::uint64_t bits = static_cast<std::uint64_t>(bestBase) << 56 | static_cast<std::uint64_t>(bestMultiplier) << 52 |
                         static_cast<std::uint64_t>(bestTable) << 48;
    // Three bits per texel, running down the columns: the top left texel takes bits 45 to 47 and
    // the bottom right one bits 0 to 2.
    for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint64_t>(bestIndex[i]) << (45 - 3 * BitOf(i));
    return Pack(bits);
}

} // namespace Shipped
