"""What the benches' source makers share."""


def kept_glyphs(font, count):
    """The first `count` glyphs of a compiled font's order (every one when
    `count` is None) and the components they are built of, in that order."""
    order = font.getGlyphOrder()
    if count is None or count >= len(order):
        return order
    glyf = font["glyf"]
    keep, todo = set(), list(order[:count])
    while todo:
        name = todo.pop()
        if name in keep:
            continue
        keep.add(name)
        glyph = glyf[name]
        if glyph.isComposite():
            todo.extend(c.glyphName for c in glyph.components)
    return [name for name in order if name in keep]
