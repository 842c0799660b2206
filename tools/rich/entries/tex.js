// The TeX bundle: one global, vornTex(tex, display), that typesets a formula with TeX input and SVG output
// over the lite adaptor (no DOM). It answers JSON: {"svg": the <svg> element} or {"error": message, "at":
// UTF-16 index where the TeX parser stopped, when it did}. The packages that turn errors into drawn text
// (noerrors, noundefined) are left out so that a bad formula is an error.
import {mathjax} from 'mathjax-full/js/mathjax.js';
import {TeX} from 'mathjax-full/js/input/tex.js';
import {SVG} from 'mathjax-full/js/output/svg.js';
import {liteAdaptor} from 'mathjax-full/js/adaptors/liteAdaptor.js';
import {RegisterHTMLHandler} from 'mathjax-full/js/handlers/html.js';
import {AllPackages} from 'mathjax-full/js/input/tex/AllPackages.js';
import TexParser from 'mathjax-full/js/input/tex/TexParser.js';

// The outermost parser reads the whole formula; its index is where parsing stopped. An error raised after
// its loop (an argument missing at the end) takes the index it stopped at.
let current = null;
let outer = null;
const parse = TexParser.prototype.Parse;
TexParser.prototype.Parse = function() {
  if (this.string === current) outer = this;
  try {
    return parse.call(this);
  } catch (e) {
    if (e && typeof e === 'object' && this.string === current) e.vornAt = this.i;
    throw e;
  }
};

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const input = new TeX({
  packages: AllPackages.filter((p) => p !== 'noerrors' && p !== 'noundefined'),
  formatError: (jax, error) => {
    throw error;
  },
});
const output = new SVG({fontCache: 'none'});
const page = mathjax.document('', {InputJax: input, OutputJax: output});

globalThis.vornTex = function(tex, display) {
  current = tex;
  try {
    const node = page.convert(tex, {display: !!display, em: 16, ex: 8, containerWidth: 80 * 16});
    const svg = adaptor.firstChild(node);
    return JSON.stringify({svg: adaptor.outerHTML(svg)});
  } catch (e) {
    const out = {error: String(e && e.message || e)};
    if (e && typeof e.vornAt === 'number') out.at = e.vornAt;
    else if (outer) out.at = outer.i;
    return JSON.stringify(out);
  } finally {
    current = null;
    outer = null;
  }
};
