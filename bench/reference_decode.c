/* The floor for ostra12-decode: a plain C program that turns a capture into the same report
 * bytes, written the way one would write it in C with no structure to speak of. It is a
 * measuring stick for bench_decodetool, not a second product.
 * usage: reference_decode < capture > report */

#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Indexed by the high nibble of record byte 1; a 0 entry means that no letter is written. */
static const char letters[16] = {0,    0xCF, 0xCC, 0xC8, 0xD8, 0xD5, 0xD3, 0xE1,
                                 0xDE, 0xDA, 0xE5, 0xE4, 0xE3, 0,    0,    0};
/* Runs on across blocks, so the line numbers continue through the whole capture. */
static unsigned long long lines;

/* Six nibbles weighted as decimal digits: 01 23 40 gives 12340. A first byte of FF or EE gives 0. */
static int reading(const uint8_t *b)
{
    if (b[0] == 0xFF || b[0] == 0xEE)
        return 0;
    return (b[0] >> 4) * 100000 + (b[0] & 15) * 10000 + (b[1] >> 4) * 1000 + (b[1] & 15) * 100 +
           (b[2] >> 4) * 10 + (b[2] & 15);
}

/* printf's "%N.Nd": at least `width` digits, never truncated. */
static char *padded(char *p, unsigned long long v, int width)
{
    char digits[24];
    /* The do-while gives 0 one digit. Digits come out lowest first and are copied back in reverse
       after the zeros; 24 places hold the 20 digits of the largest 64-bit value. */
    int n = 0;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (width-- > n)
        *p++ = '0';
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

static char *nibble(char *p, int v)
{
    if (v >= 10) {
        *p++ = '1';
        v -= 10;
    }
    *p++ = (char)('0' + v);
    return p;
}

static char *timefield(char *p, uint8_t marker, uint8_t h, uint8_t m)
{
    /* The marker is the first byte of the reading this time belongs to. Hour 08 and minute 15 give
       " 08:15", as wide as the dashes. */
    if (marker == 0xFF || marker == 0xEE || (h & 0x3F) == 0x3F) {
        memcpy(p, " -----", 6);
        return p + 6;
    }
    *p++ = ' ';
    p = nibble(p, (h >> 4) & 3);
    p = nibble(p, h & 15);
    *p++ = ':';
    p = nibble(p, m >> 4);
    return nibble(p, m & 15);
}

static void decode(const uint8_t *block, long long length)
{
    char date[32], line[160];
    char *d = date;
    size_t dateLength;
    long long i, records;
    /* Keeps the reads below inside main's buffer, which holds no more than the first 259 bytes of
       a longer block. */
    if (length % 16 != 0 || length > 256 || length < 32)
        return;
    d = padded(d, block[0] * 256u + block[1], 4);
    *d++ = '/';
    d = padded(d, block[2], 2);
    *d++ = '/';
    d = padded(d, block[3], 2);
    dateLength = (size_t)(d - date);
    /* The count byte is one less than the number of records, and is capped by the slots present: a
       64-byte block yields at most 3. */
    records = block[4] + 1;
    if (records > length / 16 - 1)
        records = length / 16 - 1;
    for (i = 1; i <= records; ++i) {
        const uint8_t *r = block + 16 * i;
        int v1 = reading(r + 3), v2 = reading(r + 6);
        char *p = padded(line, ++lines, 5);
        *p++ = ' ';
        memcpy(p, date, dateLength);
        p += dateLength;
        *p++ = ' ';
        p = padded(p, (unsigned)v1, 5);
        p = timefield(p, r[3], r[9], r[10]);
        *p++ = ' ';
        p = padded(p, (unsigned)v2, 5);
        p = timefield(p, r[6], r[11], r[12]);
        *p++ = ' ';
        /* Tested before subtracting, so a larger second reading gives 00000. */
        p = padded(p, v1 > v2 ? (unsigned)(v1 - v2) : 0u, 5);
        *p++ = ' ';
        p = padded(p, r[13], 3);
        *p++ = ' ';
        p = padded(p, r[15], 3);
        *p++ = ' ';
        *p++ = (char)(0x30 + (r[0] >> 4));
        *p++ = (char)(0x30 + (r[0] & 15));
        if (letters[r[1] >> 4])
            *p++ = letters[r[1] >> 4];
        *p++ = (char)(0x30 + (r[1] & 15));
        *p++ = (char)(0x30 + (r[2] >> 4));
        *p++ = (char)(0x30 + (r[2] & 15));
        *p++ = '\r';
        *p++ = '\n';
        fwrite(line, 1, (size_t)(p - line), stdout);
    }
}

int main(void)
{
    static unsigned char in[1 << 20];
    static char out[1 << 20];
    /* The longest block, 256 bytes, and the three bytes of its end marker. */
    uint8_t buffer[259];
    long long count = 0;
    uint64_t recent = 0;
    int recentLength = 0;
    size_t got;
    /* Static, because stdout is still flushed from it after main returns. */
    setvbuf(stdout, out, _IOFBF, sizeof out);
    while ((got = fread(in, 1, sizeof in, stdin)) > 0) {
        size_t k;
        for (k = 0; k < got; ++k) {
            /* Surplus bytes are dropped but still counted, so decode() sees the true length and
               rejects the block. */
            if (count < 259)
                buffer[count] = in[k];
            ++count;
            /* Holds the latest bytes, and like count it outlives a read, so a marker split between
               two reads is still found. */
            recent = (recent << 8) | in[k];
            if (recentLength < 5)
                ++recentLength;
            if (recentLength >= 5 && (recent & 0xFFFFFFFFFFull) == 0x5354415254ull) {
                /* The five-byte marker starts a block: the next byte becomes buffer[0], and
                   anything collected before is discarded. */
                count = 0;
                recent = 0;
                recentLength = 0;
            } else if (recentLength >= 3 && (recent & 0xFFFFFFull) == 0x454E44ull) {
                /* The three-byte end marker was counted as well: for a 32-byte block count is 35,
                   and 32 is passed. */
                decode(buffer, count - 3);
                count = 0;
                recent = 0;
                recentLength = 0;
            }
        }
        fflush(stdout);
    }
    return 0;
}
