// Draws the saver's built-in picture, a cast gold ring, and writes it as an
// uncompressed 8-bit Windows BMP with a 3-3-2 palette.
//
//   make_picture <output.bmp>
//
// The output must be byte-for-byte the same on every run, so there is no
// clock or system randomness here: the texture comes from a hash of the pixel
// position, and the dithering is plain error diffusion.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr int Size = 180;
constexpr double Centre = (Size - 1) / 2.0; // 89.5: the middle of the pixel grid
constexpr double Pi = std::numbers::pi;

constexpr double degrees(double d) { return d * Pi / 180.0; }

// --- the palette -----------------------------------------------------------

// Red and green have eight levels, blue four. The top level is 0xFF rather
// than 0xE0 so that the cube reaches white.
constexpr std::array<int, 8> RedGreenLevels{0x00, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xFF};
constexpr std::array<int, 4> BlueLevels{0x00, 0x40, 0x80, 0xFF};

int paletteIndex(int red, int green, int blue) { return (red << 5) | (green << 2) | blue; }

// --- noise ------------------------------------------------------------------

std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t h = seed ^ 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double lattice(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    return static_cast<double>(hash(x, y, seed) & 0xFFFFFF) / static_cast<double>(0xFFFFFF) * 2.0 - 1.0;
}

// Smooth value noise in [-1, 1].
double valueNoise(double x, double y, std::uint32_t seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx);
    const auto iy = static_cast<std::int32_t>(fy);
    const double tx = x - fx;
    const double ty = y - fy;
    const double sx = tx * tx * (3.0 - 2.0 * tx);
    const double sy = ty * ty * (3.0 - 2.0 * ty);
    const double a = lattice(ix, iy, seed);
    const double b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed);
    const double d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// --- the shape --------------------------------------------------------------

// Angles are measured counter-clockwise from the right, with y pointing up.
double wrapAngle(double a)
{
    while (a > Pi)
        a -= 2.0 * Pi;
    while (a < -Pi)
        a += 2.0 * Pi;
    return a;
}

double bump(double angle, double centre, double sigma)
{
    const double d = wrapAngle(angle - centre);
    return std::exp(-d * d / (2.0 * sigma * sigma));
}

// The outer edge is nearly round; a slight waviness makes it look cast.
double outerRadius(double angle)
{
    return 87.4 + 0.4 * bump(angle, 0.0, 0.4) - 0.4 * bump(angle, degrees(135), 0.5)
        + 0.25 * std::sin(7.0 * angle + 0.4) + 0.2 * std::sin(11.0 * angle + 1.3);
}

// The band is thick on the right and thin at the upper left, so that the
// turning of an otherwise round ring can be seen. Swellings at the left and
// lower left balance the thick right side and the crest: the saver turns the
// picture about its centre, and a figure heavy on one side would wobble.
double bandWidth(double angle)
{
    return 9.3 + 8.0 * bump(angle, 0.0, 0.2) - 0.5 * bump(angle, degrees(135), 0.35)
        + 5.5 * bump(angle, degrees(190), 0.4) + 1.4 * bump(angle, degrees(245), 0.4)
        + 0.15 * std::sin(5.0 * angle + 2.1);
}

// The crest: a cluster of lumps on the outer edge just right of twelve
// o'clock, like the sprue left on a casting. The lumps are blended as a field
// so that they flow into each other and into the band.
struct Lump {
    double angle; // degrees
    double radius;
    double size;
    double weight;
};

constexpr std::array<Lump, 8> Lumps{{
    {58.0, 88.5, 2.6, 0.8},
    {61.5, 90.5, 3.2, 0.9},
    {65.0, 92.5, 3.4, 1.0},
    {68.5, 91.0, 3.6, 1.0},
    {72.0, 90.5, 3.0, 0.9},
    {75.0, 89.0, 2.6, 0.8},
    {78.0, 88.0, 2.2, 0.7},
    {66.5, 87.5, 4.0, 0.8},
}};

constexpr double CrestThreshold = 0.5;

double crestField(double x, double y)
{
    double f = 0.0;
    for (const Lump& lump : Lumps) {
        const double dx = x - lump.radius * std::cos(degrees(lump.angle));
        const double dy = y - lump.radius * std::sin(degrees(lump.angle));
        f += lump.weight * std::exp(-(dx * dx + dy * dy) / (lump.size * lump.size));
    }
    // An uneven outline makes the crest look poured rather than turned.
    return f + 0.1 * valueNoise(x * 0.6, y * 0.6, 17u);
}

// Height of the metal above the background at (x, y), or a negative value
// outside the figure. The band's cross-section is a flattened half ellipse.
double height(double x, double y)
{
    const double r = std::hypot(x, y);
    const double angle = std::atan2(y, x);
    const double outer = outerRadius(angle);
    const double width = bandWidth(angle);
    const double middle = outer - width / 2.0;
    const double u = (r - middle) / (width / 2.0);
    double h = -1.0;
    if (std::abs(u) < 1.0)
        h = 0.42 * width * std::sqrt(1.0 - u * u);

    if (angle > degrees(45) && angle < degrees(95)) {
        const double f = crestField(x, y) - CrestThreshold;
        if (f > 0.0)
            h = std::max(h, 1.5 + 4.0 * std::sqrt(f) + 0.6 * valueNoise(x * 0.45, y * 0.45, 43u));
    }
    return h;
}

// Fine texture of a cast surface, a small fraction of a pixel in height.
double texture(double x, double y)
{
    return 0.10 * valueNoise(x * 0.3, y * 0.3, 5u) + 0.03 * valueNoise(x * 0.9, y * 0.9, 11u);
}

// --- shading ----------------------------------------------------------------

struct Colour {
    double r;
    double g;
    double b;
};

Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Gold by brightness, in two casts: the warm orange it shows where it
// mirrors the dark room, and the pale yellow where it mirrors the bright sky.
// The darkest stops carry no green or blue at all, so that the deepest
// shadows stay red-brown after quantisation. The highlight is added
// separately.
struct Stop {
    double at;
    Colour orange;
    Colour yellow;
};

constexpr std::array<Stop, 7> GoldStops{{
    {0.00, {34.0, 0.0, 0.0}, {34.0, 0.0, 0.0}},
    {0.15, {80.0, 0.0, 0.0}, {78.0, 8.0, 0.0}},
    {0.32, {136.0, 44.0, 0.0}, {124.0, 72.0, 10.0}},
    {0.50, {180.0, 98.0, 20.0}, {168.0, 122.0, 44.0}},
    {0.70, {224.0, 140.0, 40.0}, {214.0, 170.0, 70.0}},
    {0.85, {248.0, 170.0, 56.0}, {246.0, 210.0, 100.0}},
    {1.00, {255.0, 190.0, 70.0}, {255.0, 240.0, 132.0}},
}};

Colour gold(double t, double cast)
{
    t = std::clamp(t, 0.0, 1.0);
    std::size_t i = 0;
    while (i + 2 < GoldStops.size() && t > GoldStops[i + 1].at)
        ++i;
    const Stop& a = GoldStops[i];
    const Stop& b = GoldStops[i + 1];
    const double f = (t - a.at) / (b.at - a.at);
    return mix(mix(a.orange, b.orange, f), mix(a.yellow, b.yellow, f), std::clamp(cast, 0.0, 1.0));
}

struct Vec {
    double x;
    double y;
    double z;
};

Vec normalise(Vec v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Shades one sample point inside the figure: a key light from the upper left
// and the reflection of a room that is bright above the horizon and dark
// below, which gives polished metal its bands of light and shade.
Colour shade(double x, double y)
{
    constexpr double e = 0.08;
    auto surface = [](double sx, double sy) { return std::max(height(sx, sy), 0.0) + texture(sx, sy); };
    const double hx = (surface(x + e, y) - surface(x - e, y)) / (2.0 * e);
    const double hy = (surface(x, y + e) - surface(x, y - e)) / (2.0 * e);
    const Vec normal = normalise({-hx, -hy, 1.0});

    static const Vec light = normalise({-0.6, 0.65, 0.6});
    static const Vec halfway = normalise({light.x, light.y, light.z + 1.0});
    const double diffuse = std::max(dot(normal, light), 0.0);
    const Vec reflected{2.0 * normal.z * normal.x, 2.0 * normal.z * normal.y, 2.0 * normal.z * normal.z - 1.0};
    const double sky = smoothstep(-0.35, 0.45, reflected.y) * (0.75 + 0.25 * std::max(-reflected.x, 0.0));
    // Steep flanks at the rims see little of either and fall dark.
    const double rim = 0.35 + 0.65 * std::pow(normal.z, 0.8);
    double level = (0.06 + 0.5 * diffuse + 0.55 * sky) * rim;
    // The crest stands proud of the band and throws a short shadow on it,
    // away from the light.
    if (crestField(x, y) < CrestThreshold
        && (crestField(x - 1.2, y + 1.2) > CrestThreshold || crestField(x - 2.4, y + 2.4) > CrestThreshold))
        level *= 0.55;

    // The alloy is not even either: some patches run to orange, others to
    // yellow.
    const double alloy = valueNoise(x * 0.07 + 3.1, y * 0.07, 23u);
    Colour c = gold(level, 0.38 + 0.6 * sky + 0.6 * alloy);
    const double specular = std::pow(std::max(dot(normal, halfway), 0.0), 30.0);
    return mix(c, {255.0, 255.0, 140.0}, std::min(1.0, specular * 1.5));
}

// --- quantisation -----------------------------------------------------------

template <std::size_t N>
int nearestLevel(double value, const std::array<int, N>& levels)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < N; ++i) {
        if (std::abs(value - levels[i]) < std::abs(value - levels[best]))
            best = i;
    }
    return static_cast<int>(best);
}

// The palette is a separable cube, so the nearest entry is the nearest level
// in each channel.
struct Quantised {
    int index;
    Colour colour;
};

Quantised quantise(Colour c)
{
    int red = nearestLevel(c.r, RedGreenLevels);
    int green = nearestLevel(c.g, RedGreenLevels);
    int blue = nearestLevel(c.b, BlueLevels);
    // Index 0 is the transparent key, so a ring pixel may never become it;
    // and the deepest shadows stay red-brown rather than turning grey, olive
    // or blue.
    if (red <= 2) {
        red = std::max(red, 1);
        green = 0;
        blue = 0;
    }
    return {paletteIndex(red, green, blue),
            {static_cast<double>(RedGreenLevels[red]), static_cast<double>(RedGreenLevels[green]),
             static_cast<double>(BlueLevels[blue])}};
}

// --- the picture --------------------------------------------------------------

struct Canvas {
    std::vector<Colour> colour;
    std::vector<bool> inside;
};

// Where the crest's lumps meet the band, a pixel can be left less than half
// covered with metal all round it. Drawn with the transparent key it would
// show as a hole through the ring, so such pockets become deep crevices:
// everything of the background that cannot be reached from the picture's
// border or from its centre.
void fillPinholes(Canvas& canvas)
{
    std::vector<bool> open(Size * Size, false);
    std::vector<int> stack;
    auto reach = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= Size || py >= Size)
            return;
        const int i = py * Size + px;
        if (open[i] || canvas.inside[i])
            return;
        open[i] = true;
        stack.push_back(i);
    };
    for (int i = 0; i < Size; ++i) {
        reach(i, 0);
        reach(i, Size - 1);
        reach(0, i);
        reach(Size - 1, i);
    }
    reach(Size / 2, Size / 2);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int px = i % Size;
        const int py = i / Size;
        reach(px + 1, py);
        reach(px - 1, py);
        reach(px, py + 1);
        reach(px, py - 1);
    }
    for (int i = 0; i < Size * Size; ++i) {
        if (!open[i] && !canvas.inside[i]) {
            canvas.inside[i] = true;
            canvas.colour[i] = GoldStops[0].orange;
        }
    }
}

Canvas render()
{
    constexpr int Sub = 4; // samples per pixel along each axis
    Canvas canvas{std::vector<Colour>(Size * Size, Colour{0.0, 0.0, 0.0}), std::vector<bool>(Size * Size, false)};
    for (int py = 0; py < Size; ++py) {
        for (int px = 0; px < Size; ++px) {
            Colour sum{0.0, 0.0, 0.0};
            int covered = 0;
            for (int sy = 0; sy < Sub; ++sy) {
                for (int sx = 0; sx < Sub; ++sx) {
                    const double x = px + (sx + 0.5) / Sub - 0.5 - Centre;
                    const double y = Centre - (py + (sy + 0.5) / Sub - 0.5);
                    if (height(x, y) < 0.0)
                        continue;
                    const Colour c = shade(x, y);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                    ++covered;
                }
            }
            // A pixel belongs to the figure when at least half of it is
            // covered; edge pixels darken with their coverage, which keeps
            // the outline smooth without blending into the background.
            if (covered * 2 < Sub * Sub)
                continue;
            const double coverage = static_cast<double>(covered) / (Sub * Sub);
            const double k = (0.35 + 0.65 * coverage) / covered;
            canvas.colour[py * Size + px] = {sum.r * k, sum.g * k, sum.b * k};
            canvas.inside[py * Size + px] = true;
        }
    }
    fillPinholes(canvas);
    return canvas;
}

// Floyd-Steinberg error diffusion in serpentine order, kept within the
// figure so that no error leaks into (or out of) the black background.
std::vector<std::uint8_t> dither(Canvas canvas)
{
    std::vector<std::uint8_t> pixels(Size * Size, 0);
    auto spread = [&](int px, int py, Colour error, double weight) {
        if (px < 0 || px >= Size || py >= Size || !canvas.inside[py * Size + px])
            return;
        Colour& c = canvas.colour[py * Size + px];
        c = {c.r + error.r * weight, c.g + error.g * weight, c.b + error.b * weight};
    };
    for (int py = 0; py < Size; ++py) {
        const bool forward = py % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < Size; ++i) {
            const int px = forward ? i : Size - 1 - i;
            if (!canvas.inside[py * Size + px])
                continue;
            // A little grain on top of the diffusion, as on a cast surface:
            // it breaks up the regular patterns error diffusion falls into.
            const double grain = valueNoise(px * 0.6, py * 0.6, 31u) * 18.0 + lattice(px, py, 33u) * 10.0;
            Colour wanted = canvas.colour[py * Size + px];
            wanted = {wanted.r + grain + lattice(px, py, 35u) * 20.0,
                      wanted.g + grain + valueNoise(px * 0.6, py * 0.6, 37u) * 40.0,
                      wanted.b + valueNoise(px * 0.7, py * 0.7, 41u) * 44.0};
            // Gold holds well under as much blue as green; without this the
            // grain scatters lilac specks through the shadows. Nor does its
            // highlight turn white.
            wanted.b = std::min({wanted.b, wanted.g * 0.7, 170.0});
            const Quantised q = quantise(wanted);
            pixels[py * Size + px] = static_cast<std::uint8_t>(q.index);
            const Colour error{wanted.r - q.colour.r, wanted.g - q.colour.g, wanted.b - q.colour.b};
            spread(px + step, py, error, 7.0 / 16.0);
            spread(px - step, py + 1, error, 3.0 / 16.0);
            spread(px, py + 1, error, 5.0 / 16.0);
            spread(px + step, py + 1, error, 1.0 / 16.0);
        }
    }
    return pixels;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::vector<std::uint8_t> encodeBmp(const std::vector<std::uint8_t>& pixels)
{
    constexpr std::uint32_t FileHeader = 14;
    constexpr std::uint32_t InfoHeader = 40;
    constexpr std::uint32_t Colours = 256;
    constexpr std::uint32_t Stride = (Size + 3) / 4 * 4;
    constexpr std::uint32_t PixelOffset = FileHeader + InfoHeader + Colours * 4;
    constexpr std::uint32_t ImageBytes = Stride * Size;

    std::vector<std::uint8_t> out;
    out.reserve(PixelOffset + ImageBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, PixelOffset + ImageBytes);
    put32(out, 0); // reserved
    put32(out, PixelOffset);

    put32(out, InfoHeader);
    put32(out, Size); // width
    put32(out, Size); // height, positive: rows are stored bottom-up
    put16(out, 1);    // planes
    put16(out, 8);    // bits per pixel
    put32(out, 0);    // BI_RGB, no compression
    put32(out, ImageBytes);
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, Colours);
    put32(out, 0); // all colours important

    for (std::uint32_t i = 0; i < Colours; ++i) {
        out.push_back(static_cast<std::uint8_t>(BlueLevels[i & 3]));
        out.push_back(static_cast<std::uint8_t>(RedGreenLevels[(i >> 2) & 7]));
        out.push_back(static_cast<std::uint8_t>(RedGreenLevels[i >> 5]));
        out.push_back(0);
    }

    for (int row = Size - 1; row >= 0; --row) {
        for (int x = 0; x < Size; ++x)
            out.push_back(pixels[row * Size + x]);
        for (std::uint32_t pad = Size; pad < Stride; ++pad)
            out.push_back(0);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bmp>\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> bmp = encodeBmp(dither(render()));
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
