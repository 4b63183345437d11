// A page image without colour, drawn from a one-channel texture: a quarter of the RGBA image's
// bytes to upload. WebGL has no swizzle for it, so the page is a quad whose shader spreads the
// one channel over red, green and blue (a sprite would draw it red).
import { BufferImageSource, GlProgram, Mesh, MeshGeometry, Rectangle, Shader, Texture } from "pixi.js";
import type { GreyPixels } from "../rgbaBody";
import type { Size } from "../viewTransform";

const vertex = `
in vec2 aPosition;
in vec2 aUV;
out vec2 vUV;
uniform mat3 uProjectionMatrix;
uniform mat3 uWorldTransformMatrix;
uniform mat3 uTransformMatrix;
void main() {
  mat3 mvp = uProjectionMatrix * uWorldTransformMatrix * uTransformMatrix;
  gl_Position = vec4((mvp * vec3(aPosition, 1.0)).xy, 0.0, 1.0);
  vUV = aUV;
}`;

const fragment = `
in vec2 vUV;
uniform sampler2D uTexture;
out vec4 finalColor;
void main() {
  float v = texture(uTexture, vUV).r;
  finalColor = vec4(v, v, v, 1.0);
}`;

let program: GlProgram | null = null;

/** A texture of the grey rows as they came (the stride wide, for WebGL's row alignment), framed to
 * the image's own width. No mipmaps: the first image is drawn at about its own size. The caller
 * owns it. Needs WebGL 2 (one-channel textures). */
export function makeGreyTexture(image: GreyPixels): Texture {
  const source = new BufferImageSource({
    resource: image.pixels,
    width: image.stride,
    height: image.height,
    format: "r8unorm",
    alphaMode: "no-premultiply-alpha",
    autoGenerateMipmaps: false,
  });
  return new Texture({ source, frame: new Rectangle(0, 0, image.width, image.height) });
}

export function isGreyTexture(texture: Texture): boolean {
  return texture.source.format === "r8unorm";
}

/** The page drawn from a grey texture, stretched to `size` (world units). Destroying it with its
 * texture destroys the texture; its quad and shader go with it either way. */
export class GreyPage extends Mesh<MeshGeometry, Shader> {
  constructor(texture: Texture, size: Size) {
    const u = texture.frame.width / texture.source.width;
    const geometry = new MeshGeometry({
      positions: new Float32Array([0, 0, size.width, 0, size.width, size.height, 0, size.height]),
      uvs: new Float32Array([0, 0, u, 0, u, 1, 0, 1]),
      indices: new Uint32Array([0, 1, 2, 0, 2, 3]),
    });
    program ??= GlProgram.from({ vertex, fragment, name: "grey-page" });
    const shader = new Shader({ glProgram: program, resources: { uTexture: texture.source, uSampler: texture.source.style } });
    super({ geometry, shader, texture, label: "grey page" });
  }

  override destroy(options?: Parameters<Mesh["destroy"]>[0]): void {
    const geometry = this.geometry;
    const shader = this.shader;
    super.destroy(options);
    geometry.destroy();
    shader?.destroy();
  }
}
