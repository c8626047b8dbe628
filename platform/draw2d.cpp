// 2D overlay drawing: each call sets the GL state it needs inside a saved copy of the caller's state,
// so it draws the same between the engine's 2D brackets, inside a 3D frame or right after opening.
#include "platform/draw2d.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <GL/glew.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

#include "platform/graphics.h"

namespace platform {
namespace {

// The font's glyphs are 9 units from the top of a capital to the foot of a descender; 1.5 pixels per
// unit keeps a line of text within 14 pixels.
constexpr float kFontScale = 1.5f;
constexpr int kFontGlyphUnits = 9;
constexpr int kFontLineUnits = 12;
constexpr int kFontMaxQuadsPerGlyph = 11;
constexpr int kFontBytesPerVertex = 16;  // x, y, z floats and four colour bytes
constexpr int kFontBytesPerQuad = 4 * kFontBytesPerVertex;

struct DrawSettings {
  BlendMode blend = BlendMode::Solid;
  float alpha = 1.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  int red = 255, green = 255, blue = 255;
  int clsRed = 0, clsGreen = 0, clsBlue = 0;
};

DrawSettings& Settings() {
  static DrawSettings settings;
  return settings;
}

int ClampChannel(int value) { return std::clamp(value, 0, 255); }

int NextPowerOfTwo(int value) {
  int power = 1;
  while (power < value) power *= 2;
  return power;
}

void ApplyBlend(BlendMode mode) {
  glDisable(GL_ALPHA_TEST);
  switch (mode) {
    case BlendMode::Mask:
      glDisable(GL_BLEND);
      glEnable(GL_ALPHA_TEST);
      glAlphaFunc(GL_GEQUAL, 0.5f);
      break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Light:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case BlendMode::Shade:
      glEnable(GL_BLEND);
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
    case BlendMode::Solid:
    default:
      glDisable(GL_BLEND);
      break;
  }
}

void ApplyColour() {
  const DrawSettings& settings = Settings();
  glColor4f(settings.red / 255.0f, settings.green / 255.0f, settings.blue / 255.0f, settings.alpha);
}

// The fixed-function texture units of the open context, asked once per context rather than at every
// draw call.
GLint TextureUnitCount() {
  static uint64_t generation = 0;
  static GLint units = 1;
  if (generation != GraphicsContextGeneration()) {
    units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    generation = GraphicsContextGeneration();
  }
  return units;
}

// Everything but the matrices: the 3D frame may have left lighting, fog, culling, a camera's viewport
// and scissor, other texture units or a wire-frame mode behind.
void ApplyFixedState() {
  glViewport(0, 0, GraphicsWidth(), GraphicsHeight());
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_COLOR_LOGIC_OP);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (glActiveTexture) {
    for (GLint unit = TextureUnitCount() - 1; unit >= 0; --unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_CUBE_MAP);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      glDisable(GL_TEXTURE_GEN_R);
      glDisable(GL_TEXTURE_GEN_Q);
    }
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  ApplyBlend(Settings().blend);
  ApplyColour();
}

// Pixel space: x to the right, y down, (0, 0) the window's top-left corner.
void LoadOverlayMatrices(bool push) {
  glMatrixMode(GL_TEXTURE);
  if (push) glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  if (push) glPushMatrix();
  glLoadIdentity();
  glOrtho(0.0, GraphicsWidth(), GraphicsHeight(), 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  if (push) glPushMatrix();
  glLoadIdentity();
}

// Saves the caller's GL state, sets the 2D state, and puts the caller's state back at the end.
class OverlayScope {
 public:
  OverlayScope() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    ApplyFixedState();  // leaves texture unit 0 active, whose texture matrix is pushed next
    LoadOverlayMatrices(true);
  }
  ~OverlayScope() {
    if (glActiveTexture) glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
  }
  OverlayScope(const OverlayScope&) = delete;
  OverlayScope& operator=(const OverlayScope&) = delete;
};

// The font has glyphs for printable ASCII only, and it indexes its table with the byte itself.
std::string PrintableText(const std::string& text) {
  std::string printable = text;
  for (char& c : printable) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte != '\n' && (byte < 32 || byte > 126)) c = '?';
  }
  return printable;
}

bool Finite(float value) { return std::isfinite(value); }

}  // namespace

ImageRef Image::FromPixmap(const PixmapRef& pixmap) {
  if (!pixmap) return nullptr;
  PixmapRef pixels =
      pixmap->Format() == PixelFormat::RGBA8888 ? pixmap->Copy() : pixmap->Convert(PixelFormat::RGBA8888);
  if (!pixels) return nullptr;
  return ImageRef(new Image(std::move(pixels)));
}

Image::~Image() {
  if (texture_ && GraphicsOpen() && textureGeneration_ == GraphicsContextGeneration()) {
    glDeleteTextures(1, &texture_);
  }
}

void Image::SetHandle(float x, float y) {
  if (!Finite(x) || !Finite(y)) return;
  handleX_ = x;
  handleY_ = y;
}

unsigned Image::Texture() {
  if (!GraphicsOpen()) return 0;
  const uint64_t generation = GraphicsContextGeneration();
  if (texture_ && textureGeneration_ == generation) return texture_;
  texture_ = 0;  // a name from an earlier context died with that context

  PixmapRef source = pixels_;
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  if (maxSide <= 0) return 0;
  if (source->Width() > maxSide || source->Height() > maxSide) {
    // Too big for the card: draw a smaller copy stretched to the image's size.
    const double shrink = static_cast<double>(maxSide) / std::max(source->Width(), source->Height());
    source = source->Resize(std::max(1, static_cast<int>(source->Width() * shrink)),
                            std::max(1, static_cast<int>(source->Height() * shrink)));
    if (!source) return 0;
  }
  const bool anySize = GLEW_VERSION_2_0 || GLEW_ARB_texture_non_power_of_two;
  const int textureWidth = anySize ? source->Width() : NextPowerOfTwo(source->Width());
  const int textureHeight = anySize ? source->Height() : NextPowerOfTwo(source->Height());

  GLint oldBinding = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldBinding);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, source->Pitch() / 4);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  // Row 0 of the pixmap is the top of the picture and becomes texture row 0 (t = 0).
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, source->Width(), source->Height(), GL_RGBA, GL_UNSIGNED_BYTE,
                  source->Row(0));
  glPopClientAttrib();
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldBinding));
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    GraphicsLog("unable to upload an image of " + std::to_string(Width()) + " x " + std::to_string(Height()));
    return 0;
  }
  texture_ = name;
  textureGeneration_ = generation;
  textureU_ = static_cast<float>(source->Width()) / textureWidth;
  textureV_ = static_cast<float>(source->Height()) / textureHeight;
  return texture_;
}

ImageRef LoadImage(const std::string& path) {
  ImageRef image = Image::FromPixmap(LoadPixmap(path));
  if (!image) GraphicsLog("unable to load image " + path);
  return image;
}

void Cls() {
  if (!GraphicsOpen()) return;
  const DrawSettings& settings = Settings();
  // Masks and scissor are the 3D frame's business; the clear covers the whole window.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glClearColor(settings.clsRed / 255.0f, settings.clsGreen / 255.0f, settings.clsBlue / 255.0f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glPopAttrib();
}

void SetClsColor(int red, int green, int blue) {
  DrawSettings& settings = Settings();
  settings.clsRed = ClampChannel(red);
  settings.clsGreen = ClampChannel(green);
  settings.clsBlue = ClampChannel(blue);
}

void SetBlend(BlendMode mode) {
  const int number = static_cast<int>(mode);
  const bool known = number >= static_cast<int>(BlendMode::Mask) && number <= static_cast<int>(BlendMode::Shade);
  Settings().blend = known ? mode : BlendMode::Solid;
}

BlendMode GetBlend() { return Settings().blend; }

void SetAlpha(float alpha) {
  if (!Finite(alpha)) return;
  Settings().alpha = std::clamp(alpha, 0.0f, 1.0f);
}

float GetAlpha() { return Settings().alpha; }

void SetScale(float x, float y) {
  if (!Finite(x) || !Finite(y)) return;
  Settings().scaleX = x;
  Settings().scaleY = y;
}

float GetScaleX() { return Settings().scaleX; }
float GetScaleY() { return Settings().scaleY; }

void SetColor(int red, int green, int blue) {
  DrawSettings& settings = Settings();
  settings.red = ClampChannel(red);
  settings.green = ClampChannel(green);
  settings.blue = ClampChannel(blue);
}

int GetColorRed() { return Settings().red; }
int GetColorGreen() { return Settings().green; }
int GetColorBlue() { return Settings().blue; }

void ResetDrawingSettings() { Settings() = DrawSettings(); }

void DrawImage(const ImageRef& image, float x, float y) {
  if (!image || !GraphicsOpen() || !Finite(x) || !Finite(y)) return;
  const DrawSettings& settings = Settings();
  OverlayScope scope;
  const GLuint texture = image->Texture();
  if (!texture) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  const float left = x - image->HandleX() * settings.scaleX;
  const float top = y - image->HandleY() * settings.scaleY;
  const float right = left + image->Width() * settings.scaleX;
  const float bottom = top + image->Height() * settings.scaleY;
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex2f(left, top);
  glTexCoord2f(0.0f, image->textureV_);
  glVertex2f(left, bottom);
  glTexCoord2f(image->textureU_, image->textureV_);
  glVertex2f(right, bottom);
  glTexCoord2f(image->textureU_, 0.0f);
  glVertex2f(right, top);
  glEnd();
}

void DrawText(const std::string& text, float x, float y) {
  if (text.empty() || !GraphicsOpen() || !Finite(x) || !Finite(y)) return;
  const DrawSettings& settings = Settings();
  std::string printable = PrintableText(text);
  std::vector<char> vertices(printable.size() * kFontMaxQuadsPerGlyph * kFontBytesPerQuad + kFontBytesPerQuad);
  const int quads = stb_easy_font_print(0.0f, 0.0f, printable.data(), nullptr, vertices.data(),
                                        static_cast<int>(vertices.size()));
  const float scaleX = kFontScale * settings.scaleX;
  const float scaleY = kFontScale * settings.scaleY;
  OverlayScope scope;
  glBegin(GL_QUADS);
  for (int vertex = 0; vertex < quads * 4; ++vertex) {
    float position[2];
    std::memcpy(position, vertices.data() + vertex * kFontBytesPerVertex, sizeof position);
    glVertex2f(x + position[0] * scaleX, y + position[1] * scaleY);
  }
  glEnd();
}

int TextWidth(const std::string& text) {
  std::string printable = PrintableText(text);
  return static_cast<int>(std::ceil(stb_easy_font_width(printable.data()) * kFontScale));
}

int TextHeight(const std::string& text) {
  if (text.empty()) return 0;
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return static_cast<int>(std::ceil(((lines - 1) * kFontLineUnits + kFontGlyphUnits) * kFontScale));
}

void ApplyDrawingState() {
  if (!GraphicsOpen()) return;
  ApplyFixedState();
  LoadOverlayMatrices(false);
}

}  // namespace platform
