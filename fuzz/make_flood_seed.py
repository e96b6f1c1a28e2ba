#!/usr/bin/env python3
"""Writes a fuzzing seed: a one-slide deck whose shape tree carries 200,000 attributes above its runs.
   python3 fuzz/make_flood_seed.py SEED_FOLDER"""
import sys
import zipfile

P = "http://schemas.openxmlformats.org/presentationml/2006/main"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
flood = " ".join(f'f{i}="1"' for i in range(200000))
run = '<p:sp><p:txBody><a:bodyPr/><a:p><a:r><a:t>run</a:t></a:r></a:p></p:txBody></p:sp>'
slide = (f'<p:sld xmlns:p="{P}" xmlns:a="{A}" xmlns:r="{R}"><p:cSld><p:spTree {flood}>' + run * 200 +
         '</p:spTree></p:cSld></p:sld>')
parts = {
    "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" '
    'ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/ppt/presentation.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/></Types>',
    "_rels/.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="ppt/presentation.xml"/></Relationships>',
    "ppt/presentation.xml": f'<p:presentation xmlns:p="{P}" xmlns:r="{R}"><p:sldIdLst>'
    '<p:sldId id="256" r:id="rId2"/></p:sldIdLst></p:presentation>',
    "ppt/_rels/presentation.xml.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    f'<Relationship Id="rId2" Type="{REL}/slide" Target="slides/slide1.xml"/></Relationships>',
    "ppt/slides/slide1.xml": slide,
}
with zipfile.ZipFile(sys.argv[1] + "/attribute-flood.pptx", "w", zipfile.ZIP_DEFLATED) as deck:
    for name, content in parts.items():
        deck.writestr(name, content)
