#!/bin/sh
# Reads a Windows build's manifest back under Wine and checks it as Windows
# does, which refuses to start a program whose manifest is broken ("the
# side-by-side configuration is incorrect") where Wine runs it anyway: it
# must be well-formed XML, and its elements, attributes, values and
# namespaces must be the documented ones below, no more and no fewer.
set -eu
wine=$1 reader=$2 program=$3 version=$4 python=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$wine" "$reader" "Z:$program" manifest </dev/null >"$work/read.xml"
cat "$work/read.xml"
echo
xmllint --noout "$work/read.xml" || { echo "the manifest is not well-formed XML"; exit 1; }
# The assembly's version has four parts; the supportedOS ids are Microsoft's
# for Vista, 7, 8, 8.1, and 10 and 11.
cat >"$work/expected.xml" <<END
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="pelquin" version="$version.0"/>
  <description>pelquin: ODBC data sources whose driver is installed</description>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>
      <supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>
      <supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>
      <supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
    </application>
  </compatibility>
</assembly>
END
# Canonical XML without comments or the whitespace between elements, so that
# only what Windows reads is compared.
"$python" - "$work/expected.xml" "$work/read.xml" <<'END'
import difflib
import sys
from xml.etree.ElementTree import canonicalize

def lines(path):
    text = canonicalize(from_file=path, strip_text=True)
    return text.replace("><", ">\n<").splitlines()

expected, read = lines(sys.argv[1]), lines(sys.argv[2])
if expected != read:
    print("the manifest differs from the documented one (- expected, + read):")
    print("\n".join(difflib.unified_diff(expected, read, lineterm="", n=1)))
    sys.exit(1)
print("the manifest is well-formed and holds the documented values")
END
# The tool stays on the system's ANSI code page: no activeCodePage, which the
# comparison above already refuses as an element too many.
