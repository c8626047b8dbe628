// The GL state that mesh drawing sets, as it was last sent within one drawing pass, so that each
// surface sends only what differs from the surface drawn before it.
#pragma once

#include <GL/glew.h>

// A pass is one camera's list of meshes (RenderCamera), or one mesh drawn on its own. Outside a
// pass nothing is known: whatever runs between passes (the 2D overlay, draw2d, the progress bar,
// texture uploads, ClearWorld deleting names, a context reopened by Graphics3D) may have changed
// any of it, so every pass starts knowing nothing and sends each setting once. A pass ends by
// switching off the texture units it used (with identity texture matrices and no coordinate
// arrays), selecting unit 0 and the model-view matrix, unbinding the buffers and putting fog back
// as the pass found it. Everything else stays as the last surface set it.
//
// Every call below sends its GL call only when the state differs from what is known, and must
// only be made inside a pass. Main thread only.
namespace draw_state {

void BeginPass();
void EndPass();
bool InPass();

// The capabilities mesh drawing switches.
enum Cap { kAlphaTest, kDepthTest, kBlend, kColorMaterial, kFog, kCullFace, kCapCount };
void Enable(Cap cap, bool on);
// Whether fog was on when the pass began (the camera's fog): a surface without the no-fog effect
// draws with it.
bool PassFog();
void DepthMask(bool on);
void BlendFunc(GLenum source, GLenum destination);
void ShadeModel(GLenum model);
void LightModelAmbient(const GLfloat colour[4]);
// GL_FRONT ambient and diffuse colour, specular (shine in all four) and shininess 100. With colour
// material on, vertex colours overwrite the colours while drawing, so they are sent every time.
void Material(const GLfloat colour[4], GLfloat shine);
void MatrixMode(GLenum mode);

// Texture units: active and client-active together.
void SelectUnit(int unit);
// The calls below act on the selected unit.
void Texture2D(bool on);
void BindTexture2D(GLuint name);  // 2D target
void CubeMap(bool on);
void TexGen(bool s, bool t, bool r);
// The environment of a texture blend mode: 0 and 1 replace, 2 (and unknown modes) modulate,
// 3 add, 4 dot3 combine, 5 modulate combine doubled.
void TextureEnvironment(int blend);
void TexCoordArray(bool on);
// Loads the identity into the unit's texture matrix unless it is known to hold it.
void IdentityTextureMatrix();
// The caller loaded another texture matrix into the unit (in GL_TEXTURE mode).
void TextureMatrixChanged();
// Texture, cube map, coordinate generation and coordinate array off on that unit.
void SwitchOffUnit(int unit);
// One more than the highest unit that may be on (every usable unit at the start of a pass).
int UnitsMaybeOn();
// The texture units drawing may use: 1 without the multitexture calls, else up to 8.
int UsableUnits();

// Buffer bindings. Code that binds buffers on its own (uploads, releases) calls ForgetBuffers.
void BindArrayBuffer(GLuint name);
void BindElementBuffer(GLuint name);
void ForgetBuffers();

// What the vertex, normal and colour pointers, and each unit's texture-coordinate pointer, point
// at: a token of the caller's (null when unknown). Lets the caller skip setting pointers that a
// shared array already holds.
const void* VertexSource();
void SetVertexSource(const void* token);
const void* TexCoordSource(int unit);
void SetTexCoordSource(int unit, const void* token);

}  // namespace draw_state
