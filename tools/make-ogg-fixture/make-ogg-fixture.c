/* Encodes a 16-bit mono PCM WAV file as Ogg Vorbis, for the committed Ogg fixtures of the speech tests.
 * It links the reference encoder, which the build never does (the engine decodes with the integer
 * decoder alone), so it is built by hand:
 *
 *   cc -O2 -o /tmp/make-ogg-fixture tools/make-ogg-fixture/make-ogg-fixture.c -lvorbisenc -lvorbis -logg -lm
 *   /tmp/make-ogg-fixture IN.wav OUT.ogg SERIAL
 *
 * The WAV is read as written by the voice kit: a 44-byte header, then the samples. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vorbis/vorbisenc.h>

static long le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((long)p[3] << 24); }

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s IN.wav OUT.ogg SERIAL\n", argv[0]);
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  if (!in) return 1;
  unsigned char header[44];
  if (fread(header, 1, 44, in) != 44 || memcmp(header, "RIFF", 4) || memcmp(header + 36, "data", 4)) return 1;
  const long rate = le32(header + 24);
  const long bytes = le32(header + 40);
  short* pcm = malloc(bytes);
  if (!pcm || fread(pcm, 1, bytes, in) != (size_t)bytes) return 1;
  fclose(in);
  const long n = bytes / 2;

  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, rate, 0.6f)) return 1;
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, atoi(argv[3]));
  FILE* out = fopen(argv[2], "wb");
  if (!out) return 1;
  ogg_packet h, hc, hcode;
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hcode);
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) {
    fwrite(og.header, 1, og.header_len, out);
    fwrite(og.body, 1, og.body_len, out);
  }
  long at = 0;
  int eos = 0;
  while (!eos) {
    const long chunk = at < n ? (n - at < 1024 ? n - at : 1024) : 0;
    float** buffer = vorbis_analysis_buffer(&vd, 1024);
    for (long i = 0; i < chunk; ++i) buffer[0][i] = pcm[at + i] / 32768.0f;
    vorbis_analysis_wrote(&vd, chunk);
    at += chunk;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, NULL);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        /* A page per packet: many small pages make the page index worth testing. */
        while (!eos && ogg_stream_flush(&os, &og)) {
          fwrite(og.header, 1, og.header_len, out);
          fwrite(og.body, 1, og.body_len, out);
          if (ogg_page_eos(&og)) eos = 1;
        }
      }
    }
  }
  fclose(out);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  free(pcm);
  return 0;
}
