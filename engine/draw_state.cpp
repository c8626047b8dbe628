// The drawing pass's record of the GL state that mesh drawing sent, and the calls that consult it.
#include "engine/draw_state.h"

#include <algorithm>
#include <cstdint>

#include "engine/brush.h"
#include "engine/hardware_info.h"

namespace draw_state {
namespace {

// A switch as far as the pass knows it.
enum Known : int8_t { kUnknown = -1, kOff = 0, kOn = 1 };

Known KnownOf(bool on) { return on ? kOn : kOff; }

// Indexed by Cap, so its order must follow the Cap values that Enable and the kFog and
// kColorMaterial indices rely on.
constexpr GLenum kCapNames[kCapCount] = {GL_ALPHA_TEST, GL_DEPTH_TEST, GL_BLEND,
                                         GL_COLOR_MATERIAL, GL_FOG, GL_CULL_FACE};
// TextureEnvironment records only 0 or 2 .. 5, so -1 never matches and the first request on a unit
// is always sent.
constexpr int kUnknownEnvironment = -1;

// What the pass knows of one texture unit. kUnknown means GL may hold either value, so the next
// request always sends its call.
struct Unit {
  // EndPass restores only the units that have this flag set.
  bool touched = false;  // the pass sent something to this unit
  Known texture_2d = kUnknown, cube_map = kUnknown;
  Known gen_s = kUnknown, gen_t = kUnknown, gen_r = kUnknown;
  Known coord_array = kUnknown;
  bool binding_known = false;
  GLuint binding = 0;
  int environment = kUnknownEnvironment;
  bool identity_matrix = false;  // known to hold the identity
  // Token of the texture-coordinate array last set on this unit. It is cleared when the array is
  // switched off.
  const void* coord_source = nullptr;

  // An unknown switch counts as maybe on, so SwitchOffUnit still sends the off calls for a unit
  // this pass never set.
  bool MaybeOn() const {
    return texture_2d != kOff || cube_map != kOff || gen_s != kOff || gen_t != kOff || gen_r != kOff ||
           coord_array != kOff;
  }
};

// Mirrors the GL state as last sent in this pass. A false "known" flag, 0 enum or kUnknown forces
// the next call through.
struct State {
  bool in_pass = false;
  bool pass_fog = false;
  Known caps[kCapCount] = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
  Known depth_mask = kUnknown;
  bool blend_known = false;
  GLenum blend_source = 0, blend_destination = 0;
  GLenum shade_model = 0;  // 0 unknown
  bool ambient_known = false;
  GLfloat ambient[4] = {};
  bool colour_known = false, shine_known = false, shininess_known = false;
  GLfloat colour[4] = {};
  GLfloat shine = 0.0f;
  GLenum matrix_mode = 0;  // 0 unknown
  // While this is -1, Selected() records into unit 0, even though the active GL unit is not known.
  int unit = -1;           // -1 unknown
  int unit_limit = 1;      // usable texture units in this pass
  Unit units[TBrush::kMaxLayers];
  bool array_known = false, element_known = false;
  GLuint array_buffer = 0, element_buffer = 0;
  const void* vertex_source = nullptr;
};

State state;

bool Equal4(const GLfloat a[4], const GLfloat b[4]) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

bool MultitextureCalls() { return glActiveTextureARB != nullptr && glClientActiveTextureARB != nullptr; }

// Without the multitexture calls there is one unit. Otherwise the hardware count is capped at
// kMaxLayers, and kMaxLayers is used when the count is 0 or less.
int CountUsableUnits() {
  if (!MultitextureCalls()) return 1;
  const int units = THardwareInfo::max_tex_units;
  return units > 0 ? std::min(units, TBrush::kMaxLayers) : TBrush::kMaxLayers;
}

Unit& Selected() { return state.units[std::max(state.unit, 0)]; }

// Sends a switch of the selected unit when it differs from what is known.
void SwitchUnitCap(Known& known, GLenum cap, bool on) {
  // kUnknown never equals KnownOf(on), so the first request for a switch is always sent.
  if (known == KnownOf(on)) return;
  if (on) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
  known = KnownOf(on);
  // Marks the unit so that EndPass switches it off again.
  Selected().touched = true;
}

}  // namespace

// Starts from nothing known, then reads only fog from GL, because EndPass puts fog back to that
// value.
void BeginPass() {
  state = State{};
  state.in_pass = true;
  state.unit_limit = CountUsableUnits();
  state.pass_fog = glIsEnabled(GL_FOG) == GL_TRUE;
  state.caps[kFog] = KnownOf(state.pass_fog);
}

void EndPass() {
  if (!state.in_pass) return;
  for (int unit = 0; unit < state.unit_limit; ++unit) {
    Unit& u = state.units[unit];
    if (!u.touched) continue;
    // SwitchOffUnit and IdentityTextureMatrix can leave another unit selected and the matrix mode
    // at GL_TEXTURE. The next steps return them to unit 0 and GL_MODELVIEW.
    SwitchOffUnit(unit);
    if (!u.identity_matrix) {
      SelectUnit(unit);
      IdentityTextureMatrix();
    }
  }
  if (state.unit > 0) SelectUnit(0);
  if (state.matrix_mode != 0) MatrixMode(GL_MODELVIEW);
  // Unbinds only buffers known to be bound to a non-zero name.
  if (state.array_known && state.array_buffer != 0) BindArrayBuffer(0);
  if (state.element_known && state.element_buffer != 0) BindElementBuffer(0);
  Enable(kFog, state.pass_fog);
  // in_pass is now false, so a second EndPass returns at once.
  state = State{};
}

bool InPass() { return state.in_pass; }

void Enable(Cap cap, bool on) {
  if (state.caps[cap] == KnownOf(on)) return;
  if (on) {
    glEnable(kCapNames[cap]);
  } else {
    glDisable(kCapNames[cap]);
  }
  state.caps[cap] = KnownOf(on);
  // Switching colour material on copies the current colour into the material at once.
  if (cap == kColorMaterial) state.colour_known = false;
}

bool PassFog() { return state.pass_fog; }

void DepthMask(bool on) {
  if (state.depth_mask == KnownOf(on)) return;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  state.depth_mask = KnownOf(on);
}

void BlendFunc(GLenum source, GLenum destination) {
  if (state.blend_known && state.blend_source == source && state.blend_destination == destination) return;
  glBlendFunc(source, destination);
  state.blend_known = true;
  state.blend_source = source;
  state.blend_destination = destination;
}

void ShadeModel(GLenum model) {
  if (state.shade_model == model) return;
  glShadeModel(model);
  state.shade_model = model;
}

void LightModelAmbient(const GLfloat colour[4]) {
  if (state.ambient_known && Equal4(state.ambient, colour)) return;
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour);
  std::copy(colour, colour + 4, state.ambient);
  state.ambient_known = true;
}

void Material(const GLfloat colour[4], GLfloat shine) {
  // Colour material that is on or unknown counts as tracking.
  const bool tracking = state.caps[kColorMaterial] != kOff;
  if (tracking || !state.colour_known || !Equal4(state.colour, colour)) {
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour);
    std::copy(colour, colour + 4, state.colour);
    state.colour_known = !tracking;  // vertex colours will overwrite it while drawing
  }
  if (!state.shine_known || state.shine != shine) {
    // The specular colour uses shine for all four components, alpha included. Shininess is fixed
    // at 100 and sent once per pass.
    const GLfloat specular[4] = {shine, shine, shine, shine};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    state.shine = shine;
    state.shine_known = true;
  }
  if (!state.shininess_known) {
    glMaterialf(GL_FRONT, GL_SHININESS, 100.0f);
    state.shininess_known = true;
  }
}

void MatrixMode(GLenum mode) {
  if (state.matrix_mode == mode) return;
  glMatrixMode(mode);
  state.matrix_mode = mode;
}

// Without the multitexture calls, only the record changes. Otherwise the client and server active
// units move together, so array calls and texture calls address the same unit.
void SelectUnit(int unit) {
  if (state.unit == unit) return;
  if (MultitextureCalls()) {
    glActiveTextureARB(GL_TEXTURE0 + unit);
    glClientActiveTextureARB(GL_TEXTURE0 + unit);
  }
  state.unit = unit;
}

void Texture2D(bool on) { SwitchUnitCap(Selected().texture_2d, GL_TEXTURE_2D, on); }

void BindTexture2D(GLuint name) {
  Unit& u = Selected();
  if (u.binding_known && u.binding == name) return;
  glBindTexture(GL_TEXTURE_2D, name);
  u.binding_known = true;
  u.binding = name;
  u.touched = true;
}

void CubeMap(bool on) { SwitchUnitCap(Selected().cube_map, GL_TEXTURE_CUBE_MAP, on); }

void TexGen(bool s, bool t, bool r) {
  Unit& u = Selected();
  SwitchUnitCap(u.gen_s, GL_TEXTURE_GEN_S, s);
  SwitchUnitCap(u.gen_t, GL_TEXTURE_GEN_T, t);
  SwitchUnitCap(u.gen_r, GL_TEXTURE_GEN_R, r);
}

void TextureEnvironment(int blend) {
  // Modes that set the same environment share one record.
  if (blend == 1) blend = 0;
  // Out-of-range values fall to 2, which the switch handles with the GL_MODULATE default, so 9 is
  // recorded as 2.
  if (blend < 0 || blend > 5) blend = 2;
  Unit& u = Selected();
  if (u.environment == blend) return;
  switch (blend) {
    case 0:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      break;
    case 3:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
      break;
    case 4:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB);
      break;
    case 5:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
      glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
      glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
      break;
    default:
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      break;
  }
  u.environment = blend;
  u.touched = true;
}

void TexCoordArray(bool on) {
  Unit& u = Selected();
  if (u.coord_array == KnownOf(on)) return;
  if (on) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // The next time the array is switched on, its pointer has to be set again.
    u.coord_source = nullptr;
  }
  u.coord_array = KnownOf(on);
  u.touched = true;
}

void IdentityTextureMatrix() {
  Unit& u = Selected();
  if (u.identity_matrix) return;
  MatrixMode(GL_TEXTURE);
  glLoadIdentity();
  u.identity_matrix = true;
  u.touched = true;
}

// Called after a texture matrix is loaded, so that EndPass reloads the identity on this unit.
void TextureMatrixChanged() {
  Unit& u = Selected();
  u.identity_matrix = false;
  u.touched = true;
}

void SwitchOffUnit(int unit) {
  // Skips units past the limit and units with every switch known off. Otherwise it leaves this
  // unit selected.
  if (unit >= state.unit_limit || !state.units[unit].MaybeOn()) return;
  SelectUnit(unit);
  Texture2D(false);
  CubeMap(false);
  TexGen(false, false, false);
  TexCoordArray(false);
}

int UsableUnits() { return state.unit_limit; }

// Returns one past the highest unit that may be on. If only unit 1 may be on, it returns 2; right
// after BeginPass every unit is unknown, so it returns unit_limit.
int UnitsMaybeOn() {
  for (int unit = state.unit_limit; unit > 0; --unit) {
    if (state.units[unit - 1].MaybeOn()) return unit;
  }
  return 0;
}

void BindArrayBuffer(GLuint name) {
  if (state.array_known && state.array_buffer == name) return;
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
  state.array_known = true;
  state.array_buffer = name;
}

void BindElementBuffer(GLuint name) {
  if (state.element_known && state.element_buffer == name) return;
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, name);
  state.element_known = true;
  state.element_buffer = name;
}

// The next bind of either buffer sends its call even if the name is unchanged.
void ForgetBuffers() {
  state.array_known = false;
  state.element_known = false;
}

// Source tokens are compared by address only and are never dereferenced here.
const void* VertexSource() { return state.vertex_source; }
void SetVertexSource(const void* token) { state.vertex_source = token; }
// unit must lie in 0 .. kMaxLayers - 1; it is used without a range check.
const void* TexCoordSource(int unit) { return state.units[unit].coord_source; }
void SetTexCoordSource(int unit, const void* token) { state.units[unit].coord_source = token; }

}  // namespace draw_state
