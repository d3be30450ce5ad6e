#!/usr/bin/env python3
# Writes the seed corpora of the fuzz targets into the folders beside this
# script: settings documents (a preset, preferences, an older document, free
# texts holding markup), serialised descriptors (a dialog's recording, one
# entry of every type, an older per-value recording) and action files.
# Run it again after changing it; the seeds are kept in the repository.
import base64, os, struct
os.chdir(os.path.dirname(os.path.abspath(__file__)))

H = ("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
     "<rdf:Document rdf:about=\"\" xmlns:zps=\"http://ns.tarvello.com/LV/2.0/filter/\">\r\n")


def fourcc(s):
    return int.from_bytes(s.encode(), 'big')


def block(key, items):
    s = "<zps:VM_%d>\r\n<rdf:Seq>\r\n" % key
    for n, (k, v) in enumerate(items, 1):
        s += "<rdf:_%d>%d,%d</rdf:_%d>\r\n" % (n, k, v, n)
    return s + "</rdf:Seq>\r\n</zps:VM_%d>\r\n" % key


# Settings documents: the fuzz target's values have the keys 1 to 4 and
# 'stvS'; the first byte says how the rest becomes text (1: UTF-8, 0: one
# character per byte).
preset = (H + "<zps:ID>1234</zps:ID>\r\n<zps:Name><![CDATA[Night Scene]]></zps:Name>\r\n"
          "<zps:Group><![CDATA[Custom]]></zps:Group>\r\n<zps:Description><![CDATA[]]></zps:Description>\r\n"
          + block(1, [(-1, 42)]) + block(2, [(-1, -7)]) + block(3, [(-1, 5), (10, 20), (20, 30)])
          + block(fourcc('stvS'), [(-1, 1234)]) + "</rdf:Document></rdf:RDF>")
prefs = (H.replace("/filter/", "/prefs/") + "<zps:PresetLocation><![CDATA[/home/me/presets]]></zps:PresetLocation>\r\n"
         + block(fourcc('prLa'), [(-1, 1)]) + "</rdf:Document></rdf:RDF>")
legacy = (H + "<zps:Name><![CDATA[Old]]></zps:Name>\r\n<zps:V_1>33</zps:V_1>\r\n<zps:level>1</zps:level>\r\n"
          "</rdf:Document></rdf:RDF>")
texts = (H + "<zps:Name><![CDATA[a]]]]><![CDATA[>b</zps:Name>]]></zps:Name>\r\n"
         "<zps:Group><![CDATA[<zps:VM_1>\r\n</zps:VM_1>]]></zps:Group>\r\n" + block(1, [(-1, 9)])
         + "</rdf:Document></rdf:RDF>")
for name, d in {'preset': preset, 'preferences': prefs, 'legacy': legacy, 'free-texts': texts}.items():
    open('fuzz_settings_document/%s-utf8' % name, 'wb').write(b'\x01' + d.encode())
    open('fuzz_settings_document/%s-raw' % name, 'wb').write(b'\x00' + d.encode())


# Serialised descriptors: "TVDS", version 1, the entry count, then per entry
# key, type and value, little-endian.
def u32(v):
    return struct.pack('<I', v & 0xffffffff)


def f64(v):
    return struct.pack('<d', v)


def data(b):
    return u32(len(b)) + b


def body(entries):
    out = u32(len(entries))
    for key, type, payload in entries:
        out += u32(fourcc(key)) + u32(fourcc(type)) + payload
    return out


def descriptor(entries):
    return u32(0x53445654) + u32(1) + body(entries)


recorded = descriptor([('pdOu', 'long', u32(0)), ('pdRw', 'rawd', data(preset.encode())), ('pdNo', 'long', u32(100))])
reference = (u32(3) + u32(fourcc('Lyr ')) + u32(fourcc('fEnm')) + u32(fourcc('Ordn')) + u32(fourcc('Trgt'))
             + u32(fourcc('Dcmn')) + u32(fourcc('fIdx')) + u32(2)
             + u32(fourcc('Chnl')) + u32(fourcc('fNam')) + data(b'Red'))
every = descriptor([('tiAm', 'long', u32(30)), ('tsFl', 'doub', f64(0.5)),
                    ('tsPc', 'unfl', u32(fourcc('#Prc')) + f64(51.0)), ('tsBo', 'bool', b'\x01'),
                    ('tsTx', 'TEXT', data('Zephyra \u2013 Nuit'.encode())),
                    ('tsFc', 'enum', u32(fourcc('tpFc')) + u32(fourcc('fcC3'))), ('tsRw', 'rawd', data(b'\x00\xff')),
                    ('tsOb', 'objc', u32(fourcc('Clss')) + body([('in  ', 'long', u32(7))])),
                    ('null', 'refr', reference)])
older = descriptor([('tiAm', 'long', u32(33))])
open('fuzz_descriptor/dialog-recording', 'wb').write(recorded)
open('fuzz_descriptor/every-type', 'wb').write(every)
open('fuzz_descriptor/older-per-value', 'wb').write(older)


# Action files.
def action(steps):
    s = "# plughost action: recorded filter steps\n[Action]\nVersion=1\nSteps=%d\n" % len(steps)
    for i, (event, plugin, dialog, settings) in enumerate(steps, 1):
        s += "\n[Step %d]\nEvent=%s\nPlugin=%s\nDialog=%s\n" % (i, event, plugin, 'true' if dialog else 'false')
        if settings is not None:
            s += "Settings=%s\n" % base64.b64encode(settings).decode()
    return s


open('fuzz_action_file/recorded-step', 'w').write(
    action([('20aaaca7-3fdf-4855-9bfe-93aa9e773cc0', 'Zephyra', False, recorded)]))
open('fuzz_action_file/two-steps', 'w').write(
    action([('', 'TestInvert', True, older), ('3b6f2d1e-8c4a-4f5e-9d27-1a0c6e8b5f34', 'TestAdd', False, None)]))
