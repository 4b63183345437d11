// The PixiJS side of markup drawing; importing it loads PixiJS.
export { MarkupLayer } from './MarkupLayer';
export type { MarkupLayerContainers, ViewContext } from './MarkupLayer';
export { LABEL_FONT_FAMILY, measureLabelText } from './labelText';
export { paintOps } from './paintOps';
