// The Mermaid bundle: one global, vornMermaid(source, optionsJson), that draws a diagram as SVG text, or
// answers {"error": message, "parsed": bool} as JSON when it cannot ("parsed": the source was read and the
// failure came while laying it out or drawing it).
import {parseMermaid, renderMermaidSVG} from 'beautiful-mermaid';

globalThis.vornMermaid = function(source, optionsJson) {
  const options = JSON.parse(optionsJson);
  // Only flowcharts and state diagrams go through the graph parser; the other kinds parse while drawing.
  const graph = /^\s*(graph|flowchart|stateDiagram)/.test(source);
  let parsed = false;
  try {
    if (graph) {
      parseMermaid(source);
      parsed = true;
    }
    return JSON.stringify({svg: renderMermaidSVG(source, options)});
  } catch (e) {
    return JSON.stringify({error: String(e && e.message || e), parsed});
  }
};
