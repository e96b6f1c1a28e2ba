#!/usr/bin/perl
# Builds a Traditional Chinese catalogue from the Simplified one and OpenCC's conversion of it: the translations
# come from the conversion, every message id (context and source) from the Simplified catalogue, so that the
# program's lookups by source text find each one.
#   perl scripts/traditional-catalogue.pl SIMPLIFIED.ts CONVERTED.ts LANGUAGE TRADITIONAL.ts
use strict;
use warnings;

my ($simplified_path, $converted_path, $language, $output_path) = @ARGV;
die "usage: traditional-catalogue.pl SIMPLIFIED.ts CONVERTED.ts LANGUAGE TRADITIONAL.ts\n" unless defined $output_path;
local $/;
open(my $simplified_file, '<:raw', $simplified_path) or die "$simplified_path: $!\n";
open(my $converted_file, '<:raw', $converted_path) or die "$converted_path: $!\n";
my $simplified = <$simplified_file>;
my $converted = <$converted_file>;
# Words OpenCC leaves in their mainland form that Taiwan says otherwise.
if ($language eq 'zh_TW') {
    my %taiwan = ("\x{5E7B}\x{71C8}\x{7247}" => "\x{6295}\x{5F71}\x{7247}",    # slide
                  "\x{8A2A}\x{554F}" => "\x{5B58}\x{53D6}");                 # access (a file)
    utf8::decode($converted);
    $converted =~ s{(<translation>.*?</translation>)}{
        my $translation = $1;
        $translation =~ s/$_/$taiwan{$_}/g for keys %taiwan;
        $translation
    }gse;
    utf8::encode($converted);
}
my @ids = $simplified =~ m{(<name>.*?</name>|<source>.*?</source>)}gs;
my $at = 0;
$converted =~ s{(<name>.*?</name>|<source>.*?</source>)}{$ids[$at++] // die "more messages than the source\n"}gse;
die "$converted_path: $at message ids where $simplified_path has " . scalar(@ids) . "\n" unless $at == @ids;
$converted =~ s{<TS version="([^"]*)" language="[^"]*">}{<TS version="$1" language="$language">};
open(my $output, '>:raw', $output_path) or die "$output_path: $!\n";
print $output $converted;
close($output) or die "$output_path: $!\n";
