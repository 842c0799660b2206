#!/usr/bin/env bash
# A long report as flat ODF, for bench/key_trace.sh: a first line to type at, then running paragraphs
# (about 13 a page) under a heading every 20 of them (or as many as given; 0 for none), levels 1 and 2 in
# turn, with a bookmark in every 50th.
#
#     bench/headed_document.sh FILE [paragraphs] [per heading]   # 3888: 300 pages, 195 headings, 78 bookmarks
set -euo pipefail
paragraphs=${2:-3888}
every=${3:-20}
{
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
        '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"' \
        ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"' \
        ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"' \
        ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"' \
        ' xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"' \
        ' office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">' \
        '<office:font-face-decls><style:font-face style:name="Liberation Serif" svg:font-family="Liberation Serif" style:font-family-generic="roman" style:font-pitch="variable"/></office:font-face-decls>' \
        '<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0cm"/><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt" fo:language="en" fo:country="US"/></style:default-style><style:style style:name="Standard" style:family="paragraph" style:class="text"/>' \
        '<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="1"><style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>' \
        '<style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="2"><style:text-properties fo:font-size="14pt" fo:font-weight="bold"/></style:style></office:styles>' \
        '<office:automatic-styles><style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/></style:page-layout></office:automatic-styles>' \
        '<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>' \
        '<office:body><office:text><text:p text:style-name="Standard">Type here:</text:p>'
    for i in $(seq 0 $((paragraphs - 1))); do
        if ((every > 0 && i % every == 0)); then
            level=$((i / every % 2 + 1))
            printf '<text:h text:style-name="Heading_20_%d" text:outline-level="%d">Section %d</text:h>\n' \
                "$level" "$level" $((i / every + 1))
        fi
        mark=""
        ((i % 50 == 7)) && mark="<text:bookmark text:name=\"mark$i\"/>"
        printf '<text:p text:style-name="Standard">Paragraph %d.%s The quick brown fox jumps over the lazy dog, and the dog, far from lazy, chases the fox across the field, round the barn and back to the gate, where they both stop to rest in the long grass while the evening comes down over the hills and the farmhouse lights go on one by one along the valley road.</text:p>\n' "$i" "$mark"
    done
    printf '%s\n' '</office:text></office:body></office:document>'
} > "$1"
