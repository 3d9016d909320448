#!/usr/bin/env python3
"""Builds the two data files of the program's semantic actions, in code page 936 with CR LF:

  area.txt       every city of the gazetteer with its sub-domain on the restaurant site
                 ("北京,bj"); the program opens http://<sub-domain>.<restaurant domain>
  webSearch.txt  every search channel that the semantic grammar names, with the address prefix
                 of its search page ("图片https://image.baidu.com/search/index?tn=baiduimage&word=")

usage: tools/semantic/build-program-data.py resources/msc/cities.tsv \
           msc/data/search-channels.tsv app/res

Sub-domains: the initials of the city's reading (bj, sh, gz) for the first city that has them
in the gazetteer's order (municipalities, then prefecture-level cities, then county-level ones,
each by how often the name is written); the whole reading (suzhou) for a later city with the
same initials; the reading and the province's initials for a later city with the same reading.
Provinces are left out: a restaurant search is for a city.

The program finds a city's line by the first occurrence of "<name>," in the file, so a name
that ends another name (海东 in a longer one, say) must come first; the builder orders the lines
so and checks that every name finds its own line, and likewise every channel.
"""
import os
import sys

# The search page of each channel: the text to which the keywords are appended.
CHANNEL_PREFIXES = {
    "图片": "https://image.baidu.com/search/index?tn=baiduimage&word=",
    "新闻": "https://www.baidu.com/s?tn=news&word=",
    "视频": "https://www.baidu.com/sf/vsearch?pd=video&wd=",
    "百科": "https://baike.baidu.com/search?word=",
    "知乎": "https://www.zhihu.com/search?type=content&q=",
    "贴吧": "https://tieba.baidu.com/f?kw=",
    "微博": "https://s.weibo.com/weibo?q=",
    "豆瓣": "https://www.douban.com/search?q=",
    "地图": "https://www.amap.com/search?query=",
    "学术": "https://xueshu.baidu.com/s?wd=",
    "京东": "https://search.jd.com/Search?keyword=",
    "淘宝": "https://s.taobao.com/search?q=",
    "音乐": "https://music.163.com/#/search/m/?s=",
    "github": "https://github.com/search?q=",
}


def read_rows(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield line.split("\t")


def initials(reading):
    return "".join(syllable[0] for syllable in reading.split())


def find_line_value(text, key):
    at = text.find(key)
    if at < 0:
        return None
    end = text.find("\r\n", at)
    return text[at + len(key):end if end >= 0 else len(text)]


def build_areas(cities_path):
    rows = [r for r in read_rows(cities_path) if r[1] != "province"]
    readings = {r[0]: r[4] for r in read_rows(cities_path)}
    taken = set()
    lines = []
    for row in rows:
        name, kind, province, reading = row[0], row[1], row[2], row[4]
        whole = reading.replace(" ", "")
        sub = initials(reading)
        if sub in taken:
            sub = whole
        if sub in taken:
            sub = whole + initials(readings.get(province, province))
        assert sub not in taken, (name, sub)
        taken.add(sub)
        lines.append((name, sub))
    # A name that ends another name goes before it.
    ordered = []
    for name, sub in lines:
        at = len(ordered)
        for i, (other, _) in enumerate(ordered):
            if other != name and other.endswith(name):
                at = min(at, i)
        ordered.insert(at, (name, sub))
    text = "".join(f"{name},{sub}\r\n" for name, sub in ordered)
    for name, sub in ordered:
        assert find_line_value(text, name + ",") == sub, name
    return text, len(ordered)


def build_channels(channels_path):
    names = [r[1] if len(r) > 1 and r[1] else r[0].split("|")[0] for r in read_rows(channels_path)]
    missing = [n for n in names if n not in CHANNEL_PREFIXES]
    if missing:
        sys.exit(f"no search page for the channels {missing}: add them to CHANNEL_PREFIXES")
    text = "".join(f"{name}{CHANNEL_PREFIXES[name]}\r\n" for name in names)
    for name in names:
        assert find_line_value(text, name) == CHANNEL_PREFIXES[name], name
    return text, len(names)


def write(path, text):
    new = path + ".new"
    with open(new, "wb") as f:
        f.write(text.encode("gbk"))
    os.replace(new, path)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    areas, cities = build_areas(sys.argv[1])
    channels, count = build_channels(sys.argv[2])
    write(os.path.join(sys.argv[3], "area.txt"), areas)
    write(os.path.join(sys.argv[3], "webSearch.txt"), channels)
    print(f"area.txt: {cities} cities; webSearch.txt: {count} channels")


if __name__ == "__main__":
    main()
