"""The part of JSON Schema (2020-12) that docs/vornix-report.schema.json uses,
checked without packages: type, enum, minimum, maximum, minLength,
properties, required, additionalProperties (false), items, oneOf and local
$ref ("#/$defs/NAME"). A keyword outside that set is refused, so that the
schema cannot grow past what is checked here unnoticed."""

KNOWN = {"$schema", "$id", "$defs", "title", "description", "type", "enum", "minimum", "maximum",
         "minLength", "properties", "required", "additionalProperties", "items", "oneOf", "$ref"}

TYPES = {
    "object": lambda v: isinstance(v, dict),
    "array": lambda v: isinstance(v, list),
    "string": lambda v: isinstance(v, str),
    "integer": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
    "boolean": lambda v: isinstance(v, bool),
    "null": lambda v: v is None,
}


def check_schema(schema):
    """Raises ValueError when the schema uses a keyword this module does not check."""
    if isinstance(schema, dict):
        unknown = set(schema) - KNOWN
        if unknown:
            raise ValueError("unchecked keywords: %s" % sorted(unknown))
        for key, sub in schema.items():
            if key in ("properties", "$defs"):
                for s in sub.values():
                    check_schema(s)
            elif key in ("items", "additionalProperties"):
                check_schema(sub)
            elif key == "oneOf":
                for s in sub:
                    check_schema(s)


def errors(value, schema, root=None, path="$"):
    """Every place where value breaks schema, as 'path: what' lines."""
    root = schema if root is None else root
    if isinstance(schema, bool):
        return [] if schema else ["%s: not allowed" % path]
    if "$ref" in schema:
        ref = schema["$ref"]
        if not ref.startswith("#/$defs/"):
            raise ValueError("only local $ref: " + ref)
        return errors(value, root["$defs"][ref[len("#/$defs/"):]], root, path)
    out = []
    if "type" in schema:
        types = schema["type"] if isinstance(schema["type"], list) else [schema["type"]]
        if not any(TYPES[t](value) for t in types):
            return ["%s: %r is not of type %s" % (path, value, "/".join(types))]
    if "enum" in schema and value not in schema["enum"]:
        out.append("%s: %r is not one of %r" % (path, value, schema["enum"]))
    numeric = TYPES["number"](value)
    if numeric and "minimum" in schema and value < schema["minimum"]:
        out.append("%s: %r is below %r" % (path, value, schema["minimum"]))
    if numeric and "maximum" in schema and value > schema["maximum"]:
        out.append("%s: %r is above %r" % (path, value, schema["maximum"]))
    if isinstance(value, str) and len(value) < schema.get("minLength", 0):
        out.append("%s: shorter than %d" % (path, schema["minLength"]))
    if isinstance(value, dict):
        props = schema.get("properties", {})
        for key in schema.get("required", []):
            if key not in value:
                out.append("%s: lacks %s" % (path, key))
        for key, v in value.items():
            if key in props:
                out += errors(v, props[key], root, "%s.%s" % (path, key))
            elif schema.get("additionalProperties", True) is False:
                out.append("%s: has no place for %s" % (path, key))
    if isinstance(value, list) and "items" in schema:
        for k, v in enumerate(value):
            out += errors(v, schema["items"], root, "%s[%d]" % (path, k))
    if "oneOf" in schema:
        passing = [s for s in schema["oneOf"] if not errors(value, s, root, path)]
        if len(passing) != 1:
            out.append("%s: matches %d of the oneOf schemas, not one" % (path, len(passing)))
    return out
