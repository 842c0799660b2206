// Bundles the markdown, TeX and Mermaid libraries into one ES2016 script each for Qt's JavaScript engine,
// with the patches that engine needs, and writes them under assets/scripts/ with their licences. Run from
// this folder after `npm ci`; a patch whose pattern is no longer in its module stops the build, so a
// version change cannot slip a pattern the engine cannot read into the bundles.
import * as esbuild from 'esbuild';
import {copyFileSync, mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '..', '..', 'assets', 'scripts');

// The engine has no Unicode property classes: each one becomes the class body of the same code points,
// written out as ranges for a pattern with the "u" flag.
function classBody(property) {
  const re = new RegExp(property, 'u');
  const hex = (c) => '\\u{' + c.toString(16) + '}';
  const within = (c) => c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff) && re.test(String.fromCodePoint(c));
  let body = '';
  for (let c = 0; c <= 0x10ffff; ++c) {
    if (!within(c)) continue;
    let end = c;
    while (within(end + 1)) ++end;
    body += end === c ? hex(c) : hex(c) + '-' + hex(end);
    c = end;
  }
  return body;
}

// The engine has no lookbehind: each literal-autolink pattern loses it, and its finder checks the text
// before the match instead (the finders already skip a match they refuse and search on from the next
// character, so the results are the same).
const before = `
function vornBefore(match, pattern) {
  return match.index > 0 && pattern.test(match.input.charAt(match.index - 1));
}
function vornAfterScheme(match) {
  const head = match.input.slice(0, match.index);
  const scheme = /(?:^|[^\\d@A-Za-z])(?:mailto|xmpp):$/;
  return scheme.test(head);
}
`;

const patches = [
  {bundle: 'markdown', module: 'micromark-util-character/index.js', find: '/\\p{P}|\\p{S}/u', replace: `/[${classBody('\\p{P}|\\p{S}')}]/u`},
  {
    bundle: 'markdown',
    module: 'mdast-util-gfm-autolink-literal/lib/index.js',
    find: '/(?<![\\da-z])(https?:\\/\\/|www(?=\\.))',
    replace: '/(https?:\\/\\/|www(?=\\.))',
  },
  {
    bundle: 'markdown',
    module: 'mdast-util-gfm-autolink-literal/lib/index.js',
    find: '/(?<![\\w+\\-.@])xmpp:',
    replace: '/xmpp:',
  },
  {
    bundle: 'markdown',
    module: 'mdast-util-gfm-autolink-literal/lib/index.js',
    find: '/(?<![\\w+\\-.@])mailto:',
    replace: '/mailto:',
  },
  {
    bundle: 'markdown',
    module: 'mdast-util-gfm-autolink-literal/lib/index.js',
    find: '/(?<![\\w+\\-.]|(?:^|[^\\d@A-Za-z])(?:mailto|xmpp):)([\\w+\\-.]+)@',
    replace: '/([\\w+\\-.]+)@',
  },
  {
    bundle: 'markdown',
    module: 'mdast-util-gfm-autolink-literal/lib/index.js',
    find: 'function findEmail(_, atext, label) {',
    replace: before + 'function findEmail(_, atext, label, match) {\n' +
      '  if (vornBefore(match, /[\\w+\\-.]/) || vornAfterScheme(match)) return false',
  },
  {
    bundle: 'markdown',
    module: 'mdast-util-gfm-autolink-literal/lib/index.js',
    find: 'function findMailto(_, atext, label) {',
    replace: 'function findMailto(_, atext, label, match) {\n  if (vornBefore(match, /[\\w+\\-.@]/)) return false',
  },
  {
    bundle: 'markdown',
    module: 'mdast-util-gfm-autolink-literal/lib/index.js',
    find: 'function findXmpp(matchValue, atext, label, resource, match) {',
    replace: 'function findXmpp(matchValue, atext, label, resource, match) {\n' +
      '  if (vornBefore(match, /[\\w+\\-.@]/)) return false',
  },
  {
    bundle: 'mermaid',
    module: 'beautiful-mermaid/dist/index.js',
    find: '/\\p{Emoji_Presentation}|\\p{Extended_Pictographic}/u',
    replace: `/[${classBody('\\p{Emoji_Presentation}|\\p{Extended_Pictographic}')}]/u`,
  },
  {bundle: 'mermaid', module: 'beautiful-mermaid/dist/index.js', find: '\\p{L}', replace: classBody('\\p{L}')},
  {
    bundle: 'mermaid',
    module: 'beautiful-mermaid/dist/index.js',
    find: '.replace(/(?<!\\*)\\*([^\\s*](?:[^*]*[^\\s*])?)\\*(?!\\*)/g, "<i>$1</i>")',
    replace: '.replace(/(^|[^*])\\*([^\\s*](?:[^*]*[^\\s*])?)\\*(?!\\*)/g, "$1<i>$2</i>")',
  },
  // The renderer reads a diagram and draws it in one call; the entry needs the reading alone to tell a
  // source it cannot read from one it read but could not draw. This is the reading half of
  // renderMermaidSVG, with the same kind detection and line cleaning, exported beside it.
  {
    bundle: 'mermaid',
    module: 'beautiful-mermaid/dist/index.js',
    find: 'function renderMermaidSVG(text, options = {}) {',
    replace: `function vornParseDiagram(text) {
  text = decodeXML(text);
  const lines = text.split("\\n").map((l) => l.trim()).filter((l) => l.length > 0 && !l.startsWith("%%"));
  switch (detectDiagramType2(text)) {
    case "sequence": return parseSequenceDiagram(lines);
    case "class": return parseClassDiagram(lines);
    case "er": return parseErDiagram(lines);
    case "xychart": return parseXYChart(lines);
    default: return parseMermaid(text);
  }
}
function renderMermaidSVG(text, options = {}) {`,
  },
  {
    bundle: 'mermaid',
    module: 'beautiful-mermaid/dist/index.js',
    find: 'export {\n  DEFAULTS,',
    replace: 'export {\n  vornParseDiagram,\n  DEFAULTS,',
  },
];

const patcher = (bundle) => ({
  name: 'vorn-patches',
  setup(build) {
    const used = new Set();
    build.onLoad({filter: /\.js$/}, (args) => {
      const mine = patches.filter((p) => p.bundle === bundle && args.path.endsWith('/node_modules/' + p.module));
      if (mine.length === 0) return undefined;
      let text = readFileSync(args.path, 'utf8');
      for (const p of mine) {
        if (!text.includes(p.find)) throw new Error(`patch pattern not found in ${p.module}: ${p.find}`);
        text = text.split(p.find).join(p.replace);
        used.add(p);
      }
      return {contents: text, loader: 'js'};
    });
    build.onEnd((result) => {
      if (result.errors.length > 0) return;
      for (const p of patches)
        if (p.bundle === bundle && !used.has(p)) throw new Error(`patched module never loaded: ${p.module}`);
    });
  },
});

// What every bundle expects of a browser-like global object.
const shims = `if (typeof globalThis === 'undefined') this.globalThis = this;
if (typeof global === 'undefined') globalThis.global = globalThis;
if (typeof console === 'undefined') {
  var quiet = function() {};
  globalThis.console = {log: quiet, info: quiet, warn: quiet, error: quiet, debug: quiet};
}
if (typeof globalThis.setTimeout !== 'function') globalThis.setTimeout = function(f) { f(); return 0; };
if (typeof globalThis.clearTimeout !== 'function') globalThis.clearTimeout = function() {};
if (typeof globalThis.atob !== 'function') globalThis.atob = function(s) {
  var a = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/', o = '', b = 0, n = 0;
  for (var i = 0; i < s.length; ++i) {
    var v = a.indexOf(s.charAt(i));
    if (v < 0) continue;
    b = (b << 6) | v; n += 6;
    if (n >= 8) { n -= 8; o += String.fromCharCode((b >> n) & 255); }
  }
  return o;
};
`;

// The one later array method the engine lacks that a bundle calls: the Mermaid renderer's charts use it.
const flatMap = `if (typeof Array.prototype.flatMap !== 'function') Object.defineProperty(Array.prototype, 'flatMap', {
  configurable: true, writable: true,
  value: function(f, self) {
    var out = [];
    for (var i = 0; i < this.length; ++i) {
      var v = f.call(self, this[i], i, this);
      if (Array.isArray(v)) for (var j = 0; j < v.length; ++j) out.push(v[j]);
      else out.push(v);
    }
    return out;
  },
});
`;
const extraShims = {mermaid: flatMap};

mkdirSync(out, {recursive: true});
for (const name of ['markdown', 'tex', 'mermaid']) {
  await esbuild.build({
    entryPoints: [join(here, 'entries', name + '.js')],
    bundle: true,
    format: 'iife',
    target: 'es2016',
    platform: 'neutral',
    mainFields: ['module', 'main'],
    conditions: ['worker'],
    minify: true,
    legalComments: 'none',
    banner: {js: shims + (extraShims[name] ?? '')},
    outfile: join(out, name + '.js'),
    plugins: [patcher(name)],
    logLevel: 'warning',
  });
}

const licences = [
  ['mdast-util-from-markdown', 'license'], ['micromark', 'license'], ['micromark-extension-gfm', 'license'],
  ['mdast-util-gfm', 'license'], ['micromark-extension-math', 'license'], ['mdast-util-math', 'license'],
  ['mathjax-full', 'LICENSE'], ['beautiful-mermaid', 'LICENSE'], ['elkjs', 'LICENSE.md'],
];
for (const [pkg, file] of licences)
  copyFileSync(join(here, 'node_modules', pkg, file), join(out, `${pkg}-LICENSE.txt`));
