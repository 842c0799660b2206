// The markdown bundle: one global, vornMarkdown(text), that parses CommonMark with the GFM constructs and
// math (single dollars too) and answers the syntax tree as JSON. Each node is {t, s, e, c?, ...fields}:
// its type, its start and end as UTF-16 offsets into the text, its children and the fields the tree
// builder reads. Positions are all the kit needs; lines and columns are left out.
import {fromMarkdown} from 'mdast-util-from-markdown';
import {gfm} from 'micromark-extension-gfm';
import {gfmFromMarkdown} from 'mdast-util-gfm';
import {math} from 'micromark-extension-math';
import {mathFromMarkdown} from 'mdast-util-math';

const FIELDS = ['value', 'url', 'alt', 'identifier', 'label', 'depth', 'ordered', 'start', 'checked', 'lang',
                'align'];

// The literal-autolink transform makes its links and the text around them without positions. They are
// placed again here: each one's visible text is looked up in the source between its positioned
// neighbours, and what cannot be found (a text that held a character reference) takes the whole gap.
function visible(node) {
  if (node.type === 'text') return node.value;
  return (node.children || []).map(visible).join('');
}

function place(node, start, end) {
  node.position = {start: {offset: start}, end: {offset: end}};
  for (const child of node.children || []) place(child, start, end);
}

function fillPositions(node, text) {
  const kids = node.children;
  if (!kids) return;
  for (let i = 0; i < kids.length;) {
    if (kids[i].position) {
      fillPositions(kids[i], text);
      ++i;
      continue;
    }
    let j = i;
    while (j < kids.length && !kids[j].position) ++j;
    let from = i > 0 ? kids[i - 1].position.end.offset : node.position.start.offset;
    const to = j < kids.length ? kids[j].position.start.offset : node.position.end.offset;
    for (let k = i; k < j; ++k) {
      const value = visible(kids[k]);
      const at = value ? text.indexOf(value, from) : -1;
      if (at >= 0 && at + value.length <= to) {
        place(kids[k], at, at + value.length);
        from = at + value.length;
      } else {
        place(kids[k], from, to);
      }
    }
    i = j;
  }
}

function compact(node) {
  const out = {t: node.type};
  if (node.position) {
    out.s = node.position.start.offset;
    out.e = node.position.end.offset;
  }
  for (const f of FIELDS) {
    if (node[f] !== undefined && node[f] !== null) out[f] = node[f];
  }
  if (node.children) out.c = node.children.map(compact);
  return out;
}

globalThis.vornMarkdown = function(text) {
  const tree = fromMarkdown(text, {
    extensions: [gfm({singleTilde: true}), math({singleDollarTextMath: true})],
    mdastExtensions: [gfmFromMarkdown(), mathFromMarkdown()],
  });
  fillPositions(tree, text);
  return JSON.stringify(compact(tree));
};
