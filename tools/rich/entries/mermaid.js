// The Mermaid bundle: one global, vornMermaid(source, optionsJson), that draws a diagram as SVG text, or
// answers {"error": message, "parsed": bool} as JSON when it cannot ("parsed": the source was read and the
// failure came while laying it out or drawing it).
//
// optionsJson: {"dark": bool, "bg": colour, "fg": colour, "line": colour}. "dark" picks the renderer's dark
// preset, otherwise its default (light) one; the colours given are then laid over the preset.
import {THEMES, renderMermaidSVG, vornParseDiagram} from 'beautiful-mermaid';

function renderOptions(options) {
  const {dark, ...colours} = options;
  return Object.assign({}, THEMES[dark ? 'zinc-dark' : 'zinc-light'], colours);
}

globalThis.vornMermaid = function(source, optionsJson) {
  const options = renderOptions(JSON.parse(optionsJson));
  // Every kind is read on its own first, so a failure names its step: reading (the renderer's message) or
  // laying out and drawing what was read.
  let parsed = false;
  try {
    vornParseDiagram(source);
    parsed = true;
    return JSON.stringify({svg: renderMermaidSVG(source, options)});
  } catch (e) {
    return JSON.stringify({error: String(e && e.message || e), parsed});
  }
};
